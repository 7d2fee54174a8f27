/*
 * Checks the kana that JTalkReading gives for Japanese text, from parsing a fixed trace up to
 * reading whole stop lists and running the mirasel-tape program. The trace and sound comparison
 * tests work on plain strings and need no engine. The missing and failing engine tests alter a
 * setup of their own. The others begin with REQUIRE_ENGINE and run only where an engine is
 * available. The tests share no members, and those that write files do so in a temporary folder of
 * their own, so they do not depend on each other's results.
 */
#include "sound/JTalkReading.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The engine, or a failure under CI (the project's setup installs it), or a skip.
#define REQUIRE_ENGINE()                                                                           \
    do {                                                                                           \
        if (!JTalkReading::available()) {                                                          \
            if (qEnvironmentVariableIsSet("CI"))                                                   \
                QFAIL("Open JTalk, its dictionary or its voice is not installed");                 \
            QSKIP("Open JTalk is not installed here");                                             \
        }                                                                                          \
    } while (false)

// An engine setup whose program is a script, for what a broken engine does.
JTalkSetup scriptEngine(const QDir &dir, const QByteArray &body)
{
    // Starts from the setup found on this machine and fills in only what is absent, so the script
    // can stand in for the engine whether or not one is installed.
    JTalkSetup setup = JTalkSetup::find();
    if (setup.voices.isEmpty())
        setup.voices = {dir.filePath(u"v.htsvoice"_s)};
    QFile voice(setup.voices.first());
    // The existence check comes first because opening with WriteOnly truncates: an installed voice
    // must not be emptied, and only a placeholder is created.
    if (!voice.exists() && voice.open(QIODevice::WriteOnly))
        voice.close();
    if (!QFileInfo(setup.dictionaryDir + u"/sys.dic"_s).isFile()) {
        setup.dictionaryDir = dir.path();
        QFile dic(dir.filePath(u"sys.dic"_s));
        if (dic.open(QIODevice::WriteOnly))
            dic.close();
    }
    // The program is replaced in every case; the voice and dictionary above may still be the
    // installed ones.
    setup.program = dir.filePath(u"engine"_s);
    QFile script(setup.program);
    if (script.open(QIODevice::WriteOnly)) {
        script.write("#!/bin/sh\n" + body);
        // Closed before anyone runs it: buffered bytes would otherwise be missing, and Linux
        // refuses to execute a file that is open for writing.
        script.close();
    }
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return setup;
}

// The stop names of a feed's stops.txt (a plain one: no quoted fields), each once.
QStringList stopNames(const QString &path)
{
    QFile file(path);
    // An unreadable file gives no names rather than a failure here; namesReadTogetherAsAlone
    // notices it by the size of its list.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A byte order mark left in place would stick to the first header field and hide stop_name if
    // it stood there.
    QStringList lines = QString::fromUtf8(file.readAll()).remove(QChar(0xFEFF)).split(u'\n');
    // split gives at least one line even for an empty file, so there is a header to take. Without
    // a stop_name column the index is -1 and the loop below adds nothing.
    const qsizetype column = lines.takeFirst().trimmed().split(u',').indexOf(u"stop_name"_s);
    QStringList names;
    for (const QString &line : std::as_const(lines)) {
        const QStringList fields = line.trimmed().split(u',');
        // Lines with too few fields are passed over, and the names stay in the order of their
        // first appearance.
        if (column >= 0 && column < fields.size() && !names.contains(fields[column]))
            names << fields[column];
    }
    return names;
}

} // namespace

// Qt Test pairs each _data slot with the slot of the same name, so a test and its table have to be
// renamed together.
class TestJTalkReading : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void traceIsRead_data();
    void traceIsRead();
    void readsLikeTheEngine_data();
    void readsLikeTheEngine();
    void soundsAlike_data();
    void soundsAlike();
    void namesHeardInTheirSentence_data();
    void namesHeardInTheirSentence();
    void tapeToolSaysWhatIsVoiced();
    void manyTextsKeepTheirPlaces();
    void namesReadTogetherAsAlone();
    void missingEngineReadsEmpty();
    void failingEngineReadsEmpty();
};

void TestJTalkReading::traceIsRead_data()
{
    QTest::addColumn<QByteArray>("trace");
    QTest::addColumn<QStringList>("readings");

    // The ninth comma-separated field is the reading and the tenth the pronunciation. 方 has ホウ and
    // ホー there, and the expected text takes ホウ; the 、 line adds nothing, so オ, フリ and ホウ join to
    // オフリホウ.
    const QByteArray words = "[Text analysis result]\n"
                             "お,接頭詞,名詞接続,*,*,*,*,お,オ,オ,1/1,P1,-1\n"
                             "降り,名詞,一般,*,*,*,*,降り,フリ,フリ,2/2,C3,1\n"
                             "、,記号,読点,*,*,*,*,、,、,、,0/0,*,0\n"
                             "方,名詞,非自立,一般,*,*,*,方,ホウ,ホー,1/2,C3,0\n";
    QTest::newRow("one text") << words + "\n[Output label]\n0 1 x\n"
                              << QStringList{u"オフリホウ"_s};
    // The separator's line ends one text and starts the next, and its own 、 is not taken into
    // either reading.
    QTest::newRow("separated") << words + "〓,記号,一般,*,*,*,*,〓,、,、,0/0,*,0\n"
                                          "十,名詞,数,*,*,*,*,十,ジュウ,ジュー,0/2,C3,0\n\n"
                               << QStringList{u"オフリホウ"_s, u"ジュウ"_s};
    // A separator with nothing after it still opens a text, so one separator gives two readings,
    // the second empty. This keeps the readings countable against the texts.
    QTest::newRow("trailing separator") << words + "〓,記号,一般,*,*,*,*,〓,、,、,0/0,*,0\n"
                                        << QStringList{u"オフリホウ"_s, QString()};
    // The words of later sections (labels, parameters) are never taken for readings.
    QTest::newRow("stops at blank line") << words + "\nカ,名詞,一般,*,*,*,*,カ,カ,カ,1/1,C3,0\n"
                                         << QStringList{u"オフリホウ"_s};
    QTest::newRow("short lines skipped")
        << "[Text analysis result]\nbroken,line\n十,名詞,数,*,*,*,*,十,ジュウ,ジュー,0/2,C3,0\n"_ba
        << QStringList{u"ジュウ"_s};
    // Without the analysis heading the list itself is empty, which differs from a list holding one
    // empty reading.
    QTest::newRow("no analysis") << "garbage\n"_ba << QStringList{};
}

void TestJTalkReading::traceIsRead()
{
    QFETCH(QByteArray, trace);
    QFETCH(QStringList, readings);
    QCOMPARE(JTalkReading::readingsOfTrace(trace, u"〓"_s), readings);
}

void TestJTalkReading::readsLikeTheEngine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reading");
    QTest::newRow("kanji") << u"市役所前"_s << u"シヤクショマエ"_s;
    // ハ stays ハ because this is the reading; the pronounced form of the same word, ツギワ, is what
    // tapeToolSaysWhatIsVoiced expects.
    QTest::newRow("punctuation dropped")
        << u"次は、市役所前です。"_s << u"ツギハシヤクショマエデス"_s;
    QTest::newRow("digits") << u"12番"_s << u"ジュウニバン"_s;
    QTest::newRow("katakana kept") << u"ゾウシキ"_s << u"ゾウシキ"_s;
    QTest::newRow("half-width") << u"ｿﾞｳｼｷ"_s << u"ゾウシキ"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blank") << u"　 "_s << QString();
    QTest::newRow("symbols only") << u"〓、。"_s << QString();
    // 〓 is the word traceIsRead uses as separator. Inside a text it must not split it: one text
    // still gives one reading.
    QTest::newRow("symbol inside") << u"中央〓駅前"_s << u"チュウオウエキマエ"_s;
}

void TestJTalkReading::readsLikeTheEngine()
{
    REQUIRE_ENGINE();
    QFETCH(QString, text);
    QFETCH(QString, reading);
    QCOMPARE(JTalkReading::readingsOf({text}), QStringList{reading});
}

void TestJTalkReading::soundsAlike_data()
{
    QTest::addColumn<QString>("pronunciation");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<bool>("same");
    QTest::newRow("long vowel mark") << u"オードーリ"_s << u"オオドオリ"_s << true;
    // ー stands for whatever lengthens the vowel before it: オ in the row above, ウ here after ソ and
    // ゴ, and い after け in the next row, which also shows that hiragana is accepted.
    QTest::newRow("オウ for ー") << u"ソーゴーシャコ"_s << u"ソウゴウシャコ"_s << true;
    QTest::newRow("エイ for ー") << u"ケーサツショ"_s << u"けいさつしょ"_s << true;
    QTest::newRow("ヅ and ズ") << u"ミカズキ"_s << u"ミカヅキ"_s << true;
    QTest::newRow("devoicing mark dropped") << u"チ’トセ"_s << u"チトセ"_s << true;
    QTest::newRow("ヘ voiced エ is not ヘ") << u"ハチノエ"_s << u"ハチノヘ"_s << false;
    QTest::newRow("ハ voiced ワ is not ハ") << u"ワママツ"_s << u"ハママツ"_s << false;
    QTest::newRow("a different reading") << u"コーケン"_s << u"タカミ"_s << false;
    QTest::newRow("a short vowel is not long") << u"オノ"_s << u"オオノ"_s << false;
    // Two empty strings are equal, yet must not count as the same sound.
    QTest::newRow("nothing heard") << QString() << QString() << false;
}

void TestJTalkReading::soundsAlike()
{
    QFETCH(QString, pronunciation);
    QFETCH(QString, reading);
    QFETCH(bool, same);
    QCOMPARE(JTalkReading::sameSound(pronunciation, reading), same);
}

void TestJTalkReading::namesHeardInTheirSentence_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("alone");
    QTest::addColumn<QString>("inSentence");
    // The expected kana are the engine's own results, so another dictionary may change them. This
    // name is タカミ alone but コーケン in the sentence.
    QTest::newRow("高見") << u"高見"_s << u"タカミ"_s << u"コーケン"_s;
    QTest::newRow("千歳") << u"千歳"_s << u"チトセ"_s << u"センサイ"_s;
    QTest::newRow("ハチノヘ") << u"ハチノヘ"_s << u"ハチノエ"_s << u"ハチノエ"_s;
    // A pause before it keeps ヘ in the sentence, though not at the start of a line.
    QTest::newRow("a pause keeps ヘ") << u"ハチノ　ヘ"_s << u"ハチノエ"_s << u"ハチノヘ"_s;
    // Only part of a name may change: 本町 turns from ホンマチ to ホンチョー while イッチョーメ stays.
    QTest::newRow("本町一丁目") << u"本町一丁目"_s << u"ホンマチイッチョーメ"_s
                                << u"ホンチョーイッチョーメ"_s;
}

// The pronunciation, not the reading field, and only the name's words of the sentence.
void TestJTalkReading::namesHeardInTheirSentence()
{
    REQUIRE_ENGINE();
    QFETCH(QString, name);
    QFETCH(QString, alone);
    QFETCH(QString, inSentence);
    QCOMPARE(JTalkReading::pronunciationsOf({name}), QStringList{alone});
    // Only the bare name is passed in; the sentence is put around it inside namesAsVoiced.
    QCOMPARE(JTalkReading::namesAsVoiced({name}), QStringList{inSentence});
}

// mirasel-tape say: each entry, the text after the folder's readings, and what the engine
// says for it in its sentence; a damaged file names its faults and says nothing.
void TestJTalkReading::tapeToolSaysWhatIsVoiced()
{
    REQUIRE_ENGINE();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(u"5tp.csv"_s,
          u"次は、高見です。,1,1\r\n\"次は、城北、ハチノヘです。\",1,1\r\n"_s.toUtf8());
    // This file is not named on the command line; the tool finds it because it lies in the same
    // folder as the tape file.
    write(u"readings.csv"_s, u"城北,ジョウホク\n"_s.toUtf8());
    QProcess tool;
    tool.setProcessEnvironment([&] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the configuration folder into the temporary one, so the tester's own files there
        // cannot change the output.
        env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
        return env;
    }());
    tool.start(QStringLiteral(MIRASEL_TAPE), {u"say"_s, dir.filePath(u"5tp.csv"_s)});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 0);
    // A "given" line is expected only for the second entry, whose text the readings changed from
    // 城北 to ジョウホク. The empty last string is what split leaves after the final line end.
    QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n'),
             (QStringList{u"5tp.csv:1  次は、高見です。"_s, u"  voiced  ツギワ、コーケンデス"_s,
                          u"5tp.csv:2  次は、城北、ハチノヘです。"_s,
                          u"  given   次は、ジョウホク、ハチノヘです。"_s,
                          u"  voiced  ツギワ、ジョーホク、ハチノエデス"_s, QString()}));

    write(u"6tp.csv"_s, u"次は、高見です。,1\r\n次は、駅前です。,1,1\r\n\r\nx,y,z\r\n"_s.toUtf8());
    tool.start(QStringLiteral(MIRASEL_TAPE), {u"say"_s, dir.filePath(u"6tp.csv"_s)});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY(tool.readAllStandardOutput().isEmpty());
    const QStringList faults = QString::fromUtf8(tool.readAllStandardError()).split(u'\n');
    // Three faults, plus the empty string after the last line end.
    QCOMPARE(faults.size(), 4);
    QVERIFY2(faults[0].startsWith(dir.filePath(u"6tp.csv:1: the line ends before"_s)),
             qPrintable(faults[0]));
    QVERIFY2(faults[1].startsWith(dir.filePath(u"6tp.csv:3: empty line"_s)), qPrintable(faults[1]));
    QVERIFY2(faults[2].startsWith(dir.filePath(u"6tp.csv:4: not a whole number"_s)),
             qPrintable(faults[2]));
}

void TestJTalkReading::manyTextsKeepTheirPlaces()
{
    REQUIRE_ENGINE();
    // Each text reads as it would alone, wherever it stands (a name's reading leans on the
    // words beside it: 本町 after another name reads ホンチョウ), empty ones between, and
    // one longer than the engine's line, read piece by piece.
    QStringList texts;
    QStringList expected;
    const QStringList names{u"市役所前"_s, u"駅前"_s, u"中央"_s, u"本町"_s};
    const QStringList said{u"シヤクショマエ"_s, u"エキマエ"_s, u"チュウオウ"_s, u"ホンマチ"_s};
    for (int i = 0; i < 24; ++i) {
        // Leaves texts 3, 10 and 17 empty, so a reading that slipped by one place would show up in
        // the comparison.
        texts << (i % 7 == 3 ? QString() : names[i % 4]);
        expected << (i % 7 == 3 ? QString() : said[i % 4]);
    }
    // 200 times three characters makes one text of 600. Its pieces must join again into a single
    // entry, with the 、 dropped.
    texts << u"本町、"_s.repeated(200);
    expected << u"ホンマチ"_s.repeated(200);
    const QStringList got = JTalkReading::readingsOf(texts);
    QCOMPARE(got.size(), texts.size());
    QCOMPARE(got, expected);
}

void TestJTalkReading::namesReadTogetherAsAlone()
{
    REQUIRE_ENGINE();
    // Names whose reading leans on what stands beside them on a line (東町 alone アズママチ,
    // after "。" ヒガシマチ; 本町, 西富岸, 私市 likewise), irregular ones, digits, ヶ, ・,
    // brackets, half-width letters, symbols alone, a long name, the same name twice; then
    // every stop of the fixture feed, and of a real feed when one is named.
    QStringList names{u"雑色"_s,
                      u"放出"_s,
                      u"十三"_s,
                      u"主計町"_s,
                      u"東町"_s,
                      u"東町ターミナル"_s,
                      u"西富岸"_s,
                      u"本町"_s,
                      u"本町1丁目"_s,
                      u"私市"_s,
                      u"通船前"_s,
                      u"清滝不動尊前"_s,
                      u"一丁目"_s,
                      u"２丁目"_s,
                      u"3丁目"_s,
                      u"市ヶ谷"_s,
                      u"霞ケ関"_s,
                      u"ひばりヶ丘"_s,
                      u"県庁・市役所前"_s,
                      u"駅前（東口）"_s,
                      u"市役所前(十和田)"_s,
                      u"JR駅前"_s,
                      u"ＮＴＴ前"_s,
                      u"ｿﾞｳｼｷ"_s,
                      u"ー"_s,
                      u"・"_s,
                      u"〓"_s,
                      u"東町"_s,
                      u"市立病院・総合福祉センター・市民会館前（南口）方面行きのりば"_s};
    names << stopNames(QStringLiteral(DONAN_FEED "/stops.txt"));
    // The list above holds 29 names, so this passes only if the feed added at least 32 more; a
    // feed that could not be read fails here.
    QVERIFY(names.size() > 60);
    const QString real = qEnvironmentVariable("MIRASEL_GTFS_FEED");
    if (!real.isEmpty())
        names << stopNames(real + u"/stops.txt"_s);

    const QStringList together = JTalkReading::readingsOf(names);
    QCOMPARE(together.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Each name gets a call of its own, the reference for the joint call above. value(0) turns
        // an empty list into an empty string, so the comparison fails with a message instead of
        // reading past the end.
        const QStringList alone = JTalkReading::readingsOf({names[i]});
        QVERIFY2(together[i] == alone.value(0),
                 qPrintable(names[i] + u": "_s + together[i] + u" together, "_s + alone.value(0) +
                            u" alone"_s));
    }
    // The loop only shows that both ways agree, which they would also do if all readings were
    // empty; this pins one to a known value.
    QCOMPARE(together[names.indexOf(u"東町"_s)], u"アズママチ"_s);
}

void TestJTalkReading::missingEngineReadsEmpty()
{
    JTalkSetup setup = JTalkSetup::find();
    setup.program = u"/nonexistent/open_jtalk"_s;
    QVERIFY(!JTalkReading::available(setup));
    // One empty reading for each text, so callers can still match readings to texts by index; no
    // texts give an empty list.
    QCOMPARE(JTalkReading::readingsOf({u"駅前"_s, u"中央"_s}, setup), (QStringList{{}, {}}));
    QCOMPARE(JTalkReading::readingsOf({}, setup), QStringList{});
}

void TestJTalkReading::failingEngineReadsEmpty()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // One that fails, and one that succeeds without writing the trace it was asked for.
    for (const QByteArray &body : {"cat >/dev/null\nexit 3\n"_ba, "cat >/dev/null\nexit 0\n"_ba}) {
        const JTalkSetup setup = scriptEngine(QDir(dir.path()), body);
        // The setup has to count as available, or the empty readings below would come from a
        // missing engine and show nothing about a failing one.
        QVERIFY(JTalkReading::available(setup));
        QCOMPARE(JTalkReading::readingsOf({u"駅前"_s, u"中央"_s}, setup), (QStringList{{}, {}}));
    }
}

// Runs without a GUI application object, so no display is needed.
QTEST_GUILESS_MAIN(TestJTalkReading)
#include "tst_jtalkreading.moc"
