// Every announcement text that comes with the program, and the adjust dialog's sample, read
// by Open JTalk's own text analysis after the sample folder's readings: a text the engine
// would say wrong fails here, before anyone hears it.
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

// One row of the table. A null file stands for the adjust dialog's sample text, and entry is then
// unused; otherwise entry counts from 1 within the file.
struct Expected
{
    const char *file;
    int entry;
    const char16_t *reading;
};

// What a passenger should hear, entry by entry.
const Expected Table[] = {
    {"12tp.csv", 1,
     u"マイドゴジョウシャアリガトウゴザイマスコノバスハオオテマチニシコウエンケイユシミンビョウイン"
     u"イキデス"},
    {"12tp.csv", 2, u"ツギハギンザドオリデス"},
    {"12tp.csv", 3, u"ツギハオオテマチデスチカテツセンハオノリカエデス"},
    {"12tp.csv", 4, u"ツギハケンチョウマエデス"},
    {"12tp.csv", 5, u"ツギハブンカセンターデス"},
    {"12tp.csv", 6, u"ツギハニッセキマエデス"},
    {"12tp.csv", 7, u"ツギハワカバダイイリグチデスオオリノカタハオシラセクダサイ"},
    {"12tp.csv", 8, u"ツギハニシコウエンデスニシコウエンセンハオノリカエデス"},
    {"12tp.csv", 9, u"ツギハシミンビョウインマエデス"},
    {"12tp.csv", 10,
     u"ツギハシュウテンシミンビョウインデスオワスレモノノナイヨウゴチュウイクダサイ"},
    {"12tp.csv", 11, u"ホンジツモゴジョウシャアリガトウゴザイマシタ"},
    {"1tp.csv", 1,
     u"マイドゴジョウシャアリガトウゴザイマスコノバスハジョウホクニュータウンイキデス"},
    {"1tp.csv", 2, u"ツギハホンチョウイッチョウメデス"},
    {"1tp.csv", 3, u"ツギハシヤクショマエデスオオリノカタハオシラセクダサイ"},
    {"1tp.csv", 4,
     u"ツギハケンリツチュウオウトショカンシミンブンカホールレキシハクブツカンイリグチデス"},
    {"1tp.csv", 5, u"ツギハジョウホクコウエンデス"},
    {"1tp.csv", 6, u"ツギハキタコウコウマエデス"},
    {"1tp.csv", 7, u"ツギハミドリガオカデス"},
    {"1tp.csv", 8,
     u"ツギハチュウオウビョウインマエデスビョウインヘオコシノカタハコチラデオオリクダサイ"},
    {"1tp.csv", 9, u"ツギハハチマンジンジャデス"},
    {"1tp.csv", 10, u"ツギハキタマチサンチョウメデス"},
    {"1tp.csv", 11, u"ツギハジョウホクダンチデス"},
    {"1tp.csv", 12,
     u"ツギハシュウテンジョウホクニュータウンデスオワスレモノノナイヨウゴチュウイクダサイ"},
    {"23tp.csv", 1, u"マイドゴジョウシャアリガトウゴザイマスコノバスハクウコウターミナルイキデス"},
    {"23tp.csv", 2, u"ツギハホテルガイデス"},
    {"23tp.csv", 3,
     u"ツギハコウナンインターデスコウソクドウロヲソウコウシマスシートベルトヲオシメクダサイ"},
    {"23tp.csv", 4, u"ツギハリンカイコウエンデス"},
    {"23tp.csv", 5, u"ツギハクウコウミナミデス"},
    {"23tp.csv", 6,
     u"ツギハシュウテンクウコウターミナルデスコクナイセンコクサイセントモコチラデオオリクダサイ"},
    {"45tp.csv", 1,
     u"マイドゴジョウシャアリガトウゴザイマスコノバスハアサヒバシオンセンキョウケイユキタヤマダム"
     u"イキデス"},
    {"45tp.csv", 2, u"ツギハギンザドオリデス"},
    {"45tp.csv", 3, u"ツギハオオテマチデス"},
    {"45tp.csv", 4, u"ツギハケンチョウマエデスシナイジュンカンセンハオノリカエデス"},
    {"45tp.csv", 5, u"ツギハシミンカイカンデス"},
    {"45tp.csv", 6, u"ツギハヒガシマチニチョウメデス"},
    {"45tp.csv", 7, u"ツギハサクラガオカデス"},
    {"45tp.csv", 8, u"ツギハキタコウコウマエデス"},
    {"45tp.csv", 9, u"ツギハアサヒバシデスアサヒバシセンハオノリカエデス"},
    {"45tp.csv", 10, u"ツギハヤマノテダンチデス"},
    {"45tp.csv", 11, u"ツギハナカヤマトウゲイリグチデスコノサキカーブガツヅキマス"},
    {"45tp.csv", 12, u"ツギハオンセンキョウデス"},
    {"45tp.csv", 13, u"ツギハシンリンコウエンデス"},
    {"45tp.csv", 14, u"ツギハシュウテンキタヤマダムデスオワスレモノノナイヨウゴチュウイクダサイ"},
    {"45tp.csv", 15, u"ホンジツモゴジョウシャアリガトウゴザイマシタ"},
    {nullptr, 0, u"ツギハシヤクショマエデスオオリノカタハオシラセクダサイ"},
};

// A file that cannot be opened gives the same empty array as an empty one, so callers have to
// check what they parsed from it.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The engine runs once, in initTestCase, which fills m_heard; readsRight then only looks results
// up, one row per text. everyTextIsInTheTable needs no engine and keeps the table in step with the
// sample folder.
class TestSampleReadings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyTextIsInTheTable();
    void readsRight_data();
    void readsRight();

private:
    QHash<QString, QString> m_heard; // text as written -> what the engine says
    Readings m_readings;
};

void TestSampleReadings::initTestCase()
{
    QStringList problems;
    m_readings =
        Readings::parse(readAll(Samples + u"/readings.csv"_s), u"readings.csv"_s, &problems);
    QCOMPARE(problems, QStringList());
    // An unreadable readings file could parse to nothing without a message, so the empty case is
    // checked apart from the problems.
    QVERIFY(!m_readings.isEmpty());
    if (!JTalkReading::available()) {
        // The project's setup installs the engine; a CI run without it is a fault.
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("Open JTalk, its dictionary or its voice is not installed");
        // Leaves m_heard empty, which is the sign readsRight takes for skipping its rows.
        return;
    }
    // The dialog's sample goes first, then the entries of each file. From here on texts, spoken
    // and heard run in parallel: the same index means the same text, so nothing may be dropped or
    // reordered in one of them alone.
    QStringList texts{frmVoiceAdjust::SampleText};
    for (const QString &name : QDir(Samples).entryList({u"*tp.csv"_s}, QDir::Files))
        for (const auto &rec : mdlM_Tape::parseTapeFile(readAll(Samples + u'/' + name)).entries)
            texts << rec.strTapeText;
    QStringList spoken;
    for (const QString &t : std::as_const(texts))
        spoken << m_readings.apply(t);
    // All in one go: a few engine runs at a time rather than one per row.
    const QStringList heard = JTalkReading::readingsOf(spoken);
    // The key is the text as written, not the one after apply, because readsRight looks it up by
    // the written text. Texts that occur in several files share one key, which does no harm as
    // long as they are read alike.
    for (qsizetype i = 0; i < texts.size(); ++i)
        m_heard.insert(texts[i], heard[i]);
}

// Compares numbers of rows, not their contents: 12tp.csv has eleven rows in the table, so it must
// parse to exactly eleven entries. A wrong reading shows up in readsRight instead.
void TestSampleReadings::everyTextIsInTheTable()
{
    // A sample text added without its expected reading would go untested.
    qsizetype rows = 0;
    for (const QString &name : QDir(Samples).entryList({u"*tp.csv"_s}, QDir::Files)) {
        const auto content = mdlM_Tape::parseTapeFile(readAll(Samples + u'/' + name));
        QCOMPARE(content.error, mdlM_Tape::TapeReadError::None);
        qsizetype inTable = 0;
        // Rows with a null file belong to the dialog's sample and are left out of the count.
        for (const Expected &e : Table)
            inTable += e.file && QString::fromLatin1(e.file) == name ? 1 : 0;
        QCOMPARE(inTable, qsizetype(content.entries.size()));
        rows += inTable;
    }
    // With no matching file in the folder the loop body would never run, and the test would pass
    // without having checked anything.
    QVERIFY(rows > 0);
}

// Takes each text from the sample file itself, so the table holds only readings and an edited text
// is checked against the old reading until its row is changed too.
void TestSampleReadings::readsRight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reading");
    for (const Expected &e : Table) {
        QString text = frmVoiceAdjust::SampleText;
        if (e.file) {
            const auto content =
                mdlM_Tape::parseTapeFile(readAll(Samples + u'/' + QString::fromLatin1(e.file)));
            // Keeps the index below in range when the table has more rows than the file has
            // entries. For a file in the folder, the count in everyTextIsInTheTable reports that
            // difference.
            if (size_t(e.entry) > content.entries.size())
                continue;
            text = content.entries[size_t(e.entry - 1)].strTapeText;
        }
        // The row is named after its place, such as 12tp.csv:3, so a failure points straight to
        // the entry.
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
    // value() gives an empty string for a text that was never read, so such a row fails on the
    // comparison.
    QCOMPARE(m_heard.value(text), reading);
}

// Only the dialog's static sample text is used and no widget is created, so an application without
// a GUI is enough.
QTEST_GUILESS_MAIN(TestSampleReadings)
#include "tst_samplereadings.moc"
