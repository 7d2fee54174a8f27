// The small files beside the settings file (board and voice): what the program and QSettings
// wrote reads back the same, and a hostile or damaged file reads as the defaults, quickly.
#include "base/SmallIni.h"
#include "settings/BoardSettings.h"
#include "sound/VoiceParams.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Tests the format through SmallIni itself and through its two users, VoiceParams and
// BoardSettings. Each test has its own temporary folder, so none depends on another's files.
class TestSmallIni : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void hostileVoiceFile_data();
    void hostileVoiceFile();
    void hostileBoardFile();
    void notARegularFile();
    void savesSweepTheirStaleTemporaries();
};

namespace {

// Writes the bytes as given, without text mode, so CRLF and nul bytes reach the parser unchanged.
// The file is closed on return and can be loaded at once. A failed check ends only this helper; it
// marks the test as failed, but the caller goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

void TestSmallIni::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << QString();
    QTest::newRow("plain path") << QStringLiteral("/home/me/videos");
    QTest::newRow("japanese") << QStringLiteral("/home/me/録画　フォルダ");
    QTest::newRow("comma and semicolon") << QStringLiteral("/a,b;c");
    // A raw string: the value really ends in two backslashes.
    QTest::newRow("quotes and backslashes") << QStringLiteral(R"(/a "b" \c\\)");
    // QSettings marks typed values with a leading @ and doubles the @ of ordinary text. This value
    // looks like such a marker and must still come back as text.
    QTest::newRow("at sign first") << QStringLiteral("@Variant(not really)");
    QTest::newRow("at at") << QStringLiteral("@@x");
    // Spaces at the ends survive only if the value is quoted in the file.
    QTest::newRow("spaces around") << QStringLiteral("  two sides ");
    QTest::newRow("equals and hash") << QStringLiteral("a=b#c");
    // The literal is split because \x takes every hex digit after it, so "\x01b" would be one
    // character. Escapes in the ini file have the same trap.
    QTest::newRow("control then hex digit") << QStringLiteral("a\x01"
                                                              "b\tc\nd\re");
}

// Takes each value three ways: written and read by SmallIni, written by SmallIni and read by
// QSettings, and the reverse.
void TestSmallIni::valuesRoundTrip()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    // Ours, read by us and by QSettings (older versions of the program read it that way).
    const QString ours = dir.filePath(QStringLiteral("ours.ini"));
    SmallIni out;
    out.set(QStringLiteral("Recording/Folder"), value);
    // A second section shows that an awkward value does not damage its neighbours.
    out.set(QStringLiteral("Board/Zoom"), QStringLiteral("3"));
    QVERIFY(out.save(ours));
    const SmallIni in = SmallIni::read(ours);
    // The default "?" equals none of the values, so a lost key is noticed even in the row with the
    // empty one.
    QCOMPARE(in.text(QStringLiteral("Recording/Folder"), QStringLiteral("?")), value);
    QCOMPARE(in.integer(QStringLiteral("Board/Zoom"), 0), 3);
    QCOMPARE(in.reportIgnored(), QString());
    QCOMPARE(QSettings(ours, QSettings::IniFormat).value(QStringLiteral("Recording/Folder")),
             QVariant(value));
    // What QSettings wrote (files of older versions), read by us.
    const QString theirs = dir.filePath(QStringLiteral("theirs.ini"));
    {
        // QSettings writes the file at the latest when it is destroyed, so the block has to end
        // before the file is read.
        QSettings s(theirs, QSettings::IniFormat);
        s.setValue(QStringLiteral("Recording/Folder"), value);
        s.setValue(QStringLiteral("Board/FullScreen"), true);
        s.setValue(QStringLiteral("Voice/Speed"), 1.25);
    }
    const SmallIni old = SmallIni::read(theirs);
    QCOMPARE(old.text(QStringLiteral("Recording/Folder"), QStringLiteral("?")), value);
    QCOMPARE(old.flag(QStringLiteral("Board/FullScreen"), false), true);
    QCOMPARE(old.number(QStringLiteral("Voice/Speed"), 0), 1.25);
}

void TestSmallIni::hostileVoiceFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("halfTones");
    QTest::addColumn<bool>("logged");
    // HalfTones tells two outcomes apart: 0 means the whole file was turned away, 3 means that
    // only the Speed line was. This value is 30000 times 9 bytes plus 30000 brackets, 300,000
    // bytes, and falls to the size bound.
    QByteArray nested = "[Voice]\nHalfTones=3\nSpeed=";
    for (int i = 0; i < 30000; ++i)
        nested += "@Variant(";
    nested += "1.5";
    nested += QByteArray(30000, ')') + '\n';
    QTest::newRow("nested 30000 deep, 270 kB") << nested << 1.0 << 0.0 << true;
    // 7000 times 9 is 63,000 bytes, which passes the bound, so the parser does meet the nesting.
    // It has to cope without deep recursion and drop just this value.
    nested = "[Voice]\nHalfTones=3\nSpeed=";
    for (int i = 0; i < 7000; ++i)
        nested += "@Variant(";
    QTest::newRow("nested 7000 deep, within the bound") << nested << 1.0 << 3.0 << true;
    // The values come first and are valid, with the excess in a comment behind them. Still none is
    // used: an oversized file is not read in part.
    QByteArray big = "[Voice]\nSpeed=1.5\nHalfTones=3\n;";
    big += QByteArray(SmallIni::MaxBytes, 'x') + '\n';
    QTest::newRow("larger than the bound") << big << 1.0 << 0.0 << true;
    QTest::newRow("speed not a number")
        << QByteArray("[Voice]\nSpeed=abc\nHalfTones=3\n") << 1.0 << 3.0 << true;
    // An unquoted comma makes a list in this format, and a list is not a number.
    QTest::newRow("speed a list") << QByteArray("[Voice]\nSpeed=1.5,2\nHalfTones=3\n") << 1.0 << 3.0
                                  << true;
    // Qt's conversion accepts "inf" as a double, so a successful conversion alone does not make a
    // value usable.
    QTest::newRow("speed infinite")
        << QByteArray("[Voice]\nSpeed=inf\nHalfTones=-2\n") << 1.0 << -2.0 << true;
    QTest::newRow("typed byte array")
        << QByteArray("[Voice]\nSpeed=@ByteArray(1.5)\n") << 1.0 << 0.0 << true;
    // The open quote ends with its line; HalfTones on the next one is still read.
    QTest::newRow("unclosed quote")
        << QByteArray("[Voice]\nSpeed=\"1.5\nHalfTones=3\n") << 1.0 << 3.0 << true;
    QTest::newRow("quoted number, crlf")
        << QByteArray("[Voice]\r\nSpeed = \"1.5\"\r\nHalfTones=3\r\n") << 1.5 << 3.0 << false;
    // A readable number outside the range is brought to the limit, 9 to 2.0, without a warning.
    QTest::newRow("out of range, corrected")
        << QByteArray("[Voice]\nSpeed=9\n") << 2.0 << 0.0 << false;
    // QByteArrayLiteral keeps the full length; a QByteArray built from a plain char pointer would
    // end at the first nul.
    QTest::newRow("nul bytes and junk")
        << QByteArrayLiteral("[Voice\0]\n\0\0=\nSpeed\0=1\n") << 1.0 << 0.0 << false;
}

void TestSmallIni::hostileVoiceFile()
{
    QFETCH(QByteArray, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mirasel-voice.ini"));
    writeFile(path, text);
    // Told in one line naming the file, or not at all.
    QFETCH(bool, logged);
    // An announced message that does not arrive fails the test, so this demands the warning as
    // well as allowing it. The pattern admits no line break.
    if (logged)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^mirasel: mirasel-voice\\.ini[^\n]*$")));
    // Any warning other than the announced one now fails the row. Both rules must be in place
    // before load() runs.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    const VoiceParams p = VoiceParams::load(path);
    QTEST(p.speed, "speed");
    QTEST(p.halfTones, "halfTones");
    // No row sets the volume, so it has to stay at its default.
    QCOMPARE(p.volumeDb, 0.0);
}

void TestSmallIni::hostileBoardFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mirasel.board.ini"));
    // A huge file is not read at all (it used to be read whole, gigabytes into memory).
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Board]\nZoom=3\n");
        // Grows the file to 1 GiB behind a valid beginning.
        QVERIFY(f.resize(qint64(1) << 30)); // sparse: no disk used
    }
    QElapsedTimer clock;
    clock.start();
    // The default 1, not the 3 at the start of the file, shows that not even the beginning was
    // used.
    QCOMPARE(BoardSettings::load(path).zoom, 1);
    QVERIFY2(clock.elapsed() < 2000, "a huge file must not be read");
    QByteArray nested = "[Board]\nZoom=3\nSurround=";
    for (int i = 0; i < 7000; ++i)
        nested += "@Variant(";
    writeFile(path, nested + '\n');
    const BoardSettings b = BoardSettings::load(path);
    // Zoom survives the bad Surround line, which alone falls back to its default colour.
    QCOMPARE(b.zoom, 3);
    QCOMPARE(b.surround, QColor(0x00, 0xB1, 0x40));
}

void TestSmallIni::notARegularFile()
{
    QTemporaryDir dir;
    // A FIFO would block a plain open() for good.
    const QString fifo = dir.filePath(QStringLiteral("mirasel-voice.ini"));
    // No process writes to this FIFO, so a blocking open in load() would hang the test.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QCOMPARE(VoiceParams::load(fifo), VoiceParams{});
    QVERIFY(SmallIni::read(fifo).reportIgnored().contains(u"not a regular file"));
    // A folder of that name.
    const QString folder = dir.filePath(QStringLiteral("x.board.ini"));
    // Opening a folder for reading can succeed on Unix and fail only at the read, so it is a case
    // apart from a missing file.
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(BoardSettings::load(folder).zoom, 1);
    // Missing: defaults, and nothing to tell.
    QCOMPARE(SmallIni::read(dir.filePath(QStringLiteral("none.ini"))).reportIgnored(), QString());
}

void TestSmallIni::savesSweepTheirStaleTemporaries()
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    const QString voice = d.filePath(QStringLiteral("mirasel-voice.ini"));
    const QString board = d.filePath(QStringLiteral("mirasel.board.ini"));
    // What killed saves left, and files of other forms that must stay.
    const QStringList stale = {
        QStringLiteral("mirasel-voice.ini.Ab3xQ9"), QStringLiteral("mirasel.board.ini.k2LmN0"),
        QStringLiteral("mirasel.board.ini.new"), QStringLiteral("mirasel.board.ini.new.lock")};
    // These miss the temporary form narrowly: a suffix of three characters, one of six with a
    // hyphen, and one of seven. The stale ones end in exactly six letters or digits, in .new or in
    // .new.lock.
    const QStringList kept = {QStringLiteral("mirasel-voice.ini.bak"),
                              QStringLiteral("mirasel-voice.ini.Ab3x-9"),
                              QStringLiteral("mirasel.board.ini.longer1")};
    // Everything must be there before the first save, since saving does the sweeping.
    for (const QString &name : stale + kept)
        writeFile(d.filePath(name), "x");
    VoiceParams p;
    p.speed = 1.5;
    QVERIFY(p.save(voice));
    BoardSettings b;
    b.zoom = 2;
    QVERIFY(b.save(board));
    // Checked after both saves, so the test does not fix which of the two removes a given file.
    for (const QString &name : stale)
        QVERIFY2(!d.exists(name), qPrintable(name));
    for (const QString &name : kept)
        QVERIFY2(d.exists(name), qPrintable(name));
    QCOMPARE(VoiceParams::load(voice).speed, 1.5);
    QCOMPARE(BoardSettings::load(board).zoom, 2);
    // The saves themselves leave nothing beside their files.
    QStringList left = d.entryList(QDir::Files | QDir::Hidden);
    // With the kept names taken out, just the two saved files may remain. Hidden files are listed
    // too, so a leftover starting with a dot would show.
    for (const QString &name : kept)
        left.removeOne(name);
    // A fixed order for the comparison: "-" sorts before ".", so the voice file comes first.
    left.sort();
    QCOMPARE(left, QStringList(
                       {QStringLiteral("mirasel-voice.ini"), QStringLiteral("mirasel.board.ini")}));
}

QTEST_GUILESS_MAIN(TestSmallIni)
#include "tst_smallini.moc"
