// Every announcement text that comes with the program, and the adjust dialog's sample, as
// Open JTalk pronounces them after the sample folder's readings: a text the engine would
// say wrong fails here, before anyone hears it.
#include "sound/JTalkReading.h"
#include "sound/Readings.h"
#include "sound/TapeFile.h"
#include "sound/frmVoiceAdjust.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString Samples = QStringLiteral(MIRASEL_SAMPLES_DIR "/tape");

// One row of the table. A null file marks the sample text of the adjust dialog, which belongs to
// no tape file.
struct Expected
{
    const char *file;
    // Counted from 1, so entry 1 is index 0 of the parsed file. Not used when file is null.
    int entry;
    const char16_t *reading;
};

// What a passenger should hear, entry by entry: the engine's pronunciation (the particle は
// is ワ, a long vowel ー), compared by sound.
const Expected Table[] = {
    {"12tp.csv", 1,
     u"マイドゴジョーシャアリガトーゴザイマスコノバスワオーテマチニシコーエンケーユシミンビョーイン"
     u"イキデス"},
    {"12tp.csv", 2, u"ツギワギンザドーリデス"},
    {"12tp.csv", 3, u"ツギワオーテマチデスチカテツセンワオノリカエデス"},
    {"12tp.csv", 4, u"ツギワケンチョーマエデス"},
    {"12tp.csv", 5, u"ツギワブンカセンターデス"},
    {"12tp.csv", 6, u"ツギワニッセキマエデス"},
    {"12tp.csv", 7, u"ツギワワカバダイイリグチデスオオリノカタワオシラセクダサイ"},
    {"12tp.csv", 8, u"ツギワニシコーエンデスニシコーエンセンワオノリカエデス"},
    {"12tp.csv", 9, u"ツギワシミンビョーインマエデス"},
    {"12tp.csv", 10,
     u"ツギワシューテンシミンビョーインデスオワスレモノノナイヨーゴチューイクダサイ"},
    {"12tp.csv", 11, u"ホンジツモゴジョーシャアリガトーゴザイマシタ"},
    {"1tp.csv", 1,
     u"マイドゴジョーシャアリガトーゴザイマスコノバスワジョーホクニュータウンイキデス"},
    {"1tp.csv", 2, u"ツギワホンチョーイッチョウメデス"},
    {"1tp.csv", 3, u"ツギワシヤクショマエデスオオリノカタワオシラセクダサイ"},
    {"1tp.csv", 4,
     u"ツギワケンリツチューオートショカンシミンブンカホールレキシハクブツカンイリグチデス"},
    {"1tp.csv", 5, u"ツギワジョーホクコーエンデス"},
    {"1tp.csv", 6, u"ツギワキタコーコーマエデス"},
    {"1tp.csv", 7, u"ツギワミドリガオカデス"},
    {"1tp.csv", 8,
     u"ツギワチューオービョーインマエデスビョーインエオコシノカタワコチラデオオリクダサイ"},
    {"1tp.csv", 9, u"ツギワハチマンジンジャデス"},
    {"1tp.csv", 10, u"ツギワキタマチサンチョーメデス"},
    {"1tp.csv", 11, u"ツギワジョーホクダンチデス"},
    {"1tp.csv", 12,
     u"ツギワシューテンジョーホクニュータウンデスオワスレモノノナイヨーゴチューイクダサイ"},
    {"23tp.csv", 1, u"マイドゴジョーシャアリガトーゴザイマスコノバスワクーコーターミナルイキデス"},
    {"23tp.csv", 2, u"ツギワホテルガイデス"},
    {"23tp.csv", 3,
     u"ツギワコーナンインターデスコーソクドーロヲソーコーシマスシートベルトヲオシメクダサイ"},
    {"23tp.csv", 4, u"ツギワリンカイコーエンデス"},
    {"23tp.csv", 5, u"ツギワクーコーミナミデス"},
    {"23tp.csv", 6,
     u"ツギワシューテンクーコーターミナルデスコクナイセンコクサイセントモコチラデオオリクダサイ"},
    {"45tp.csv", 1,
     u"マイドゴジョーシャアリガトーゴザイマスコノバスワアサヒバシオンセンキョーケーユキタヤマダムイ"
     u"キデス"},
    {"45tp.csv", 2, u"ツギワギンザドーリデス"},
    {"45tp.csv", 3, u"ツギワオーテマチデス"},
    {"45tp.csv", 4, u"ツギワケンチョーマエデスシナイジュンカンセンワオノリカエデス"},
    {"45tp.csv", 5, u"ツギワシミンカイカンデス"},
    {"45tp.csv", 6, u"ツギワヒガシマチニチョーメデス"},
    {"45tp.csv", 7, u"ツギワサクラガオカデス"},
    {"45tp.csv", 8, u"ツギワキタコーコーマエデス"},
    {"45tp.csv", 9, u"ツギワアサヒバシデスアサヒバシセンワオノリカエデス"},
    {"45tp.csv", 10, u"ツギワヤマノテダンチデス"},
    {"45tp.csv", 11, u"ツギワナカヤマトーゲイリグチデスコノサキカーブガツズキマス"},
    {"45tp.csv", 12, u"ツギワオンセンキョーデス"},
    {"45tp.csv", 13, u"ツギワシンリンコーエンデス"},
    {"45tp.csv", 14, u"ツギワシューテンキタヤマダムデスオワスレモノノナイヨーゴチューイクダサイ"},
    {"45tp.csv", 15, u"ホンジツモゴジョーシャアリガトーゴザイマシタ"},
    {nullptr, 0, u"ツギワシヤクショマエデスオオリノカタワオシラセクダサイ"},
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A missing file looks like an empty one; the callers notice it by the missing readings or
    // entries.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The engine runs once, in initTestCase, over all texts together. The rows of readsRight then only
// look their text up in m_heard and compare it with the table, while everyTextIsInTheTable checks
// the table against the files and needs no engine.
class TestSampleReadings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyTextIsInTheTable();
    void readsRight_data();
    void readsRight();

private:
    // Keyed by the text and not by file and entry, so a text that occurs in several files has one
    // value. Empty when the engine is not installed, which is what readsRight goes by.
    QHash<QString, QString> m_heard; // text as written -> what the engine says
    Readings m_readings;
};

void TestSampleReadings::initTestCase()
{
    QStringList problems;
    m_readings =
        Readings::parse(readAll(Samples + u"/readings.csv"_s), u"readings.csv"_s, &problems);
    QCOMPARE(problems, QStringList());
    // An unreadable file parses as empty without any problem, so the check before this one would
    // not catch it.
    QVERIFY(!m_readings.isEmpty());
    if (!JTalkReading::available()) {
        // The project's setup installs the engine; a CI run without it is a fault.
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("Open JTalk, its dictionary or its voice is not installed");
        // Leaves m_heard empty: the pronunciation rows are skipped, but the table is still checked
        // against the files.
        return;
    }
    QStringList texts{frmVoiceAdjust::SampleText};
    // The pattern leaves out readings.csv, which lies in the same folder but holds no
    // announcements.
    for (const QString &name : QDir(Samples).entryList({u"*tp.csv"_s}, QDir::Files))
        for (const auto &rec : mdlM_Tape::parseTapeFile(readAll(Samples + u'/' + name)).entries)
            texts << rec.strTapeText;
    QStringList spoken;
    // The readings go in before the engine sees the text, but m_heard is keyed by the text as
    // written, because that is what the test rows carry.
    for (const QString &t : std::as_const(texts))
        spoken << m_readings.apply(t);
    // All in one go: a few engine runs at a time rather than one per row.
    const QStringList heard = JTalkReading::pronunciationsOf(spoken);
    // Relies on one result for each text, in the same order.
    for (qsizetype i = 0; i < texts.size(); ++i)
        m_heard.insert(texts[i], heard[i]);
}

void TestSampleReadings::everyTextIsInTheTable()
{
    // A sample text added without its expected reading would go untested.
    qsizetype rows = 0;
    for (const QString &name : QDir(Samples).entryList({u"*tp.csv"_s}, QDir::Files)) {
        const auto content = mdlM_Tape::parseTapeFile(readAll(Samples + u'/' + name));
        // Checked before counting: entries from a file that could not be read properly would say
        // nothing about the table.
        QCOMPARE(content.error, mdlM_Tape::TapeReadError::None);
        qsizetype inTable = 0;
        for (const Expected &e : Table)
            inTable += e.file && QString::fromLatin1(e.file) == name ? 1 : 0;
        // Compares numbers only: 1tp.csv has 12 rows in the table, so a 13th entry in the file
        // fails here until its reading is added.
        QCOMPARE(inTable, qsizetype(content.entries.size()));
        rows += inTable;
    }
    // With no matching file the loop would not run at all and the test would pass without having
    // checked anything.
    QVERIFY(rows > 0);
}

void TestSampleReadings::readsRight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reading");
    for (const Expected &e : Table) {
        QString text = frmVoiceAdjust::SampleText;
        if (e.file) {
            const auto content =
                mdlM_Tape::parseTapeFile(readAll(Samples + u'/' + QString::fromLatin1(e.file)));
            // A row beyond the end of its file is passed over to keep the index in range; the
            // count in everyTextIsInTheTable reports the mismatch.
            if (size_t(e.entry) > content.entries.size())
                continue;
            text = content.entries[size_t(e.entry - 1)].strTapeText;
        }
        // Rows are named by file and entry, such as "12tp.csv:3", so a failure points at the text
        // to look up.
        const QByteArray row =
            e.file ? QByteArray(e.file) + ':' + QByteArray::number(e.entry) : QByteArray("試聴");
        QTest::newRow(row.constData()) << text << QString::fromUtf16(e.reading);
    }
}

void TestSampleReadings::readsRight()
{
    QFETCH(QString, text);
    QFETCH(QString, reading);
    if (m_heard.isEmpty())
        QSKIP("Open JTalk is not installed here");
    // Compared by sound and not letter by letter. On failure the message shows what was heard,
    // then what was expected.
    QVERIFY2(JTalkReading::sameSound(m_heard.value(text), reading),
             qPrintable(m_heard.value(text) + u" / "_s + reading));
}

QTEST_GUILESS_MAIN(TestSampleReadings)
#include "tst_samplereadings.moc"
