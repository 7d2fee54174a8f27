/*
 * Checks the reading of announcement tape files and the stepping through their entries, from raw
 * bytes up to what a press of forward or back would speak and play. The data travels one way:
 * small helpers build Shift-JIS lines, parseTapeFile turns bytes into entries or a located fault,
 * and TapeDeck loads the same kind of bytes and moves a position over them. Most tests are table
 * driven, with a _data slot supplying rows to the slot of the same name. Each test that needs a
 * deck makes its own, so no state passes between tests. The last test runs the parser on the
 * sample routes and holds them against their fare files.
 */
#include "base/ApiLib.h"
#include "sound/TapeDeck.h"
#include "sound/TapeFile.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QtTest>

using namespace mdlM_Tape;

// The error enum is used as a test column type, and addColumn and QFETCH need it known to the
// meta-type system. The macro specialises a global template, so it has to stand outside any
// namespace.
Q_DECLARE_METATYPE(mdlM_Tape::TapeReadError)

using namespace Qt::StringLiterals;

namespace {

// One line of a file as the program's users write them: Shift-JIS, CR LF.
QByteArray line(const QString &text, int step, int snd)
{
    // The text goes in unquoted, so a caller who wants a quoted field passes the quotes as part of
    // the text, and an ASCII comma in unquoted text would split the field.
    return ApiLib::toSjis(text) + ',' + QByteArray::number(step) + ',' + QByteArray::number(snd) +
           "\r\n";
}

// The sound flags 1, 2, 3 equal the entries' own 1-based numbers, so a wrong sound in a deck test
// shows which entry was used. The middle entry is quoted to cover both forms of text in one route.
QByteArray threeLines()
{
    return line(QStringLiteral("次は、市役所前です。"), 0, 1) +
           line(QStringLiteral("\"次は、駅前です。\""), 1, 2) +
           line(QStringLiteral("終点です。"), 0, 3);
}

// With always off, the sound follows the entry's flag. The four file names differ so that a
// comparison can tell which setting was picked.
PreAnnounceSettings byFlag()
{
    PreAnnounceSettings s;
    s.always = false;
    s.sync = true;
    s.sound = QStringLiteral("always.wav");
    s.sound1 = QStringLiteral("one.wav");
    s.sound2 = QStringLiteral("two.wav");
    s.sound3 = QStringLiteral("three.wav");
    return s;
}

// Plays a string of presses, where f calls next and any other character calls back, and returns
// one number per press. Entries count from 1, so 0 is free to mean that nothing was spoken. The
// deck is changed by this: a second call on it goes on from where the first one stopped.
QList<qint32> spoken(TapeDeck &deck, const QString &presses, const PreAnnounceSettings &s)
{
    QList<qint32> out;
    for (const QChar p : presses) {
        const TapeStep step = p == QLatin1Char('f') ? deck.next(s) : deck.back(s);
        out << (step.speak ? step.pos : 0);
    }
    return out;
}

} // namespace

// Qt Test finds the tests through the private slots, so a new one does not run until it is
// declared here. A slot ending in _data is not a test itself; it runs before its namesake and
// fills the table of rows.
class TestTapeFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void path_data();
    void path();

    void readsEntries_data();
    void readsEntries();
    void readErrors_data();
    void readErrors();
    void encodings_data();
    void encodings();
    void everyFaultIsListed();
    void largeFileAndLongText();

    void stepsThroughThreeEntries_data();
    void stepsThroughThreeEntries();
    void shorterSecondRouteLimitsForward();
    void preAnnounceSound_data();
    void preAnnounceSound();
    void failedLoadKeepsWhatWasLeft_data();
    void failedLoadKeepsWhatWasLeft();
    void valuesOutsideTheTableAreZero();
    void sampleRoutes_data();
    void sampleRoutes();
};

// The route is taken as a number and not as text: 012, 00012 and 12 lead to the same file name.
void TestTapeFile::path_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("expected");
    QTest::newRow("leading zeros dropped") << "/data/tape"
                                           << "012"
                                           << "/data/tape/12tp.csv";
    QTest::newRow("folder with separator") << "/data/tape/"
                                           << "12"
                                           << "/data/tape/12tp.csv";
    QTest::newRow("five digit route") << "/d"
                                      << "00012"
                                      << "/d/12tp.csv";
    // A separator put in front without a look at the folder would turn this into /7tp.csv, a path
    // at the root.
    QTest::newRow("empty folder stays relative") << ""
                                                 << "7"
                                                 << "7tp.csv";
    QTest::newRow("empty route is 0") << "/d"
                                      << ""
                                      << "/d/0tp.csv";
    // A route that is not a plain number becomes 0, like the empty one, so the dots and the slash
    // do not get into the path.
    QTest::newRow("no path out of the folder") << "/d"
                                               << "../12"
                                               << "/d/0tp.csv";
}

void TestTapeFile::path()
{
    QFETCH(QString, dir);
    QFETCH(QString, route);
    QFETCH(QString, expected);
    QCOMPARE(TapeFilePath(dir, route), expected);
}

// The texts, steps and snds of a row are parallel lists: index i in each of them describes entry
// i. The line count is a separate column because it can differ from the number of entries.
void TestTapeFile::readsEntries_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint32>("lines");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QList<int>>("snds");

    QTest::newRow("CR LF, quoted text with commas")
        << threeLines() << 3
        << QStringList{QStringLiteral("次は、市役所前です。"), QStringLiteral("次は、駅前です。"),
                       QStringLiteral("終点です。")}
        << QList<int>{0, 1, 0} << QList<int>{1, 2, 3};
    QTest::newRow("quoted text with an ASCII comma")
        << QByteArray("\"A, B\",1,0\r\n") << 1 << QStringList{QStringLiteral("A, B")}
        << QList<int>{1} << QList<int>{0};
    QTest::newRow("last line without line end")
        << QByteArray("a,1,2\r\nb,3,4") << 2
        << QStringList{QStringLiteral("a"), QStringLiteral("b")} << QList<int>{1, 3}
        << QList<int>{2, 4};
    QTest::newRow("bare LF lines") << QByteArray("a,1,2\nb,0,0\n") << 2
                                   << QStringList{QStringLiteral("a"), QStringLiteral("b")}
                                   << QList<int>{1, 0} << QList<int>{2, 0};
    // A line of blanks at the end is dropped like an empty one, which leaves a count of 1 here. In
    // the middle of a file a blank line does count and is a fault, see readErrors_data.
    QTest::newRow("empty lines at the end are not lines")
        << QByteArray("a,1,2\r\n\r\n  \r\n") << 1 << QStringList{QStringLiteral("a")}
        << QList<int>{1} << QList<int>{2};
    // Both commas are present, so the record has its three fields on one line and the blank
    // numbers read as 0. Without the second comma the third field would be looked for on the next
    // line.
    QTest::newRow("blanks around fields, empty numbers")
        << QByteArray("  words here  , ,\r\n") << 1 << QStringList{QStringLiteral("words here")}
        << QList<int>{0} << QList<int>{0};
    QTest::newRow("16-bit limits and signs")
        << QByteArray("a,-32768,32767\r\nb,+1,-1\r\n") << 2
        << QStringList{QStringLiteral("a"), QStringLiteral("b")} << QList<int>{-32768, 1}
        << QList<int>{32767, -1};
    // Line ends separate fields just as commas do: a, 1 and 2 make one entry out of two lines.
    // Fewer entries than lines is therefore no error.
    QTest::newRow("a record short of fields takes them from the next line")
        << QByteArray("a\r\n1,2\r\n") << 2 << QStringList{QStringLiteral("a")} << QList<int>{1}
        << QList<int>{2};
    // ﾏｴ in Shift-JIS (CF B4) is valid UTF-8 too, as a Greek letter.
    QTest::newRow("half-width Shift-JIS that is valid UTF-8")
        << QByteArray("\xCF\xB4,1,1\r\n") << 1 << QStringList{u"ﾏｴ"_s} << QList<int>{1}
        << QList<int>{1};
    QTest::newRow("text after the closing quote is dropped")
        << QByteArray("\"a\"b,1,1\r\n") << 1 << QStringList{QStringLiteral("a")} << QList<int>{1}
        << QList<int>{1};
}

// QCOMPARE leaves the function when it fails, so the checks run from the general to the
// particular.
void TestTapeFile::readsEntries()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint32, lines);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, steps);
    QFETCH(QList<int>, snds);

    const TapeFileContent c = parseTapeFile(bytes);
    QCOMPARE(c.error, TapeReadError::None);
    QCOMPARE(c.lineCount, lines);
    // The separate line counter has to agree with the count the parser reports, including for
    // trailing blank lines and a last line without a line end.
    QCOMPARE(countTapeLines(bytes), lines);
    // This has to come before the loop, which indexes the entries by the expected size without a
    // bounds check.
    QCOMPARE(qsizetype(c.entries.size()), texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QCOMPARE(c.entries[size_t(i)].strTapeText, texts[i]);
        QCOMPARE(int(c.entries[size_t(i)].nStep), steps[i]);
        QCOMPARE(int(c.entries[size_t(i)].nSnd), snds[i]);
    }
}

// Each row holds exactly one fault. For a fault in a record, failedRecord counts from 1 and is
// entriesBefore + 1: with a bad second line, one entry is kept and record 2 failed. For a fault of
// the whole file, such as no lines, a wrong byte order mark or UTF-16, failedRecord is 0 and no
// entry is kept, but a line is still named.
void TestTapeFile::readErrors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TapeReadError>("error");
    QTest::addColumn<qint32>("lines");
    QTest::addColumn<int>("entriesBefore");
    QTest::addColumn<qint32>("failedRecord");
    // The line the log and the panel name, and whether the reason is the empty line.
    QTest::addColumn<qint32>("failedLine");
    QTest::addColumn<bool>("emptyLine");
    // The fault is named as the line that ends before its numbers.
    QTest::addColumn<bool>("shortLine");
    // One line in each encoding, to be mixed in the rows below. Both are well formed in
    // themselves, so the fault comes from how they are put together.
    const QByteArray sjisLine = line(u"次は、市役所前です。"_s, 1, 1);
    const QByteArray utf8Line = u"次は、駅前です。"_s.toUtf8() + ",1,1\r\n";

    QTest::newRow("empty file") << QByteArray() << TapeReadError::NoLines << 0 << 0 << 0 << 1
                                << false << false;
    QTest::newRow("only line ends")
        << QByteArray("\r\n\r\n") << TapeReadError::NoLines << 0 << 0 << 0 << 1 << false << false;
    QTest::newRow("step above 16 bits")
        << QByteArray("a,1,1\r\nb,32768,1\r\nc,0,0\r\n") << TapeReadError::Overflow << 3 << 1 << 2
        << 2 << false << false;
    QTest::newRow("sound below 16 bits") << QByteArray("a,1,-32769\r\n") << TapeReadError::Overflow
                                         << 1 << 0 << 1 << 1 << false << false;
    QTest::newRow("a run of digits")
        << QByteArray("a,99999999999999999999999,1\r\n") << TapeReadError::Overflow << 1 << 0 << 1
        << 1 << false << false;
    QTest::newRow("not a number") << QByteArray("a,1,1\r\nb,x,1\r\n") << TapeReadError::NotANumber
                                  << 2 << 1 << 2 << 2 << false << false;
    QTest::newRow("a blank line in the middle")
        << QByteArray("a,1,1\r\n\r\nb,1,1\r\n") << TapeReadError::NotANumber << 3 << 1 << 2 << 2
        << true << false;
    QTest::newRow("a blank line, LF only")
        << QByteArray("a,1,1\nb,1,1\n\nc,0,0\n") << TapeReadError::NotANumber << 4 << 2 << 3 << 3
        << true << false;
    QTest::newRow("a number field on the next line")
        << QByteArray("a,1,1\r\nb,\r\nc,1,1\r\n") << TapeReadError::NotANumber << 3 << 1 << 2 << 2
        << false << true;
    QTest::newRow("a line short of its sound number")
        << QByteArray("a,1,1\r\nb,1\r\nc,1,1\r\nd,0,0\r\n") << TapeReadError::NotANumber << 4 << 1
        << 2 << 2 << false << true;
    QTest::newRow("unterminated quote")
        << QByteArray("a,1,1\r\n\"b, and on,1,1\r\n") << TapeReadError::OpenQuote << 2 << 1 << 2
        << 2 << false << false;
    // Unlike the row with the missing sound number in the middle, no line follows to take the
    // field from, so the error is PastEnd and shortLine stays false.
    QTest::newRow("last record short of fields")
        << QByteArray("a,1,1\r\nb,1\r\n") << TapeReadError::PastEnd << 2 << 1 << 2 << 2 << false
        << false;
    // The line count is the upper limit for entries. One line allows one entry, so b is record 2
    // and is refused although its fields are good; record and line number differ here.
    QTest::newRow("more entries than lines")
        << QByteArray("a,1,1,b,0,0\r\n") << TapeReadError::TooManyEntries << 1 << 1 << 2 << 1
        << false << false;
    QTest::newRow("bytes that are no Shift-JIS character")
        << sjisLine + ApiLib::toSjis(u"次は"_s) + "\xFD" + ApiLib::toSjis(u"駅前"_s) + ",1,2\r\n"
        << TapeReadError::BadText << 2 << 1 << 2 << 2 << false << false;
    // The first two lines settle on Shift-JIS and are kept as entries; the third is valid text in
    // the other encoding, which gets an error of its own and not BadText.
    QTest::newRow("a UTF-8 line among Shift-JIS lines")
        << sjisLine + sjisLine + utf8Line + sjisLine << TapeReadError::MixedEncoding << 4 << 2 << 3
        << 3 << false << false;
    QTest::newRow("a byte order mark before Shift-JIS")
        << "\xEF\xBB\xBF" + sjisLine + sjisLine << TapeReadError::BomNotUtf8 << 2 << 0 << 0 << 1
        << false << false;
    QTest::newRow("a byte order mark, Shift-JIS from line 2")
        << "\xEF\xBB\xBF" + utf8Line + sjisLine << TapeReadError::BomNotUtf8 << 2 << 0 << 0 << 2
        << false << false;
    // The length is given because an ASCII character in UTF-16 has a zero byte, at which a plain C
    // string would end. The text is 7 code units, so 14 bytes; the row below has 14 units and 28
    // bytes.
    QTest::newRow("UTF-16 with its byte order mark")
        << QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(u"a,1,1\r\n"), 14)
        << TapeReadError::Utf16 << 0 << 0 << 0 << 1 << false << false;
    QTest::newRow("UTF-16 without one")
        << QByteArray(reinterpret_cast<const char *>(u"a,1,1\r\nb,1,1\r\n"), 28)
        << TapeReadError::Utf16 << 0 << 0 << 0 << 1 << false << false;
}

// Compares the summary fields with the one entry in the fault list, since both describe the same
// fault and have to name the same line. The reason has to exist in both languages for each kind of
// error.
void TestTapeFile::readErrors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TapeReadError, error);
    QFETCH(qint32, lines);
    QFETCH(int, entriesBefore);
    QFETCH(qint32, failedRecord);
    QFETCH(qint32, failedLine);
    QFETCH(bool, emptyLine);
    QFETCH(bool, shortLine);

    const TapeFileContent c = parseTapeFile(bytes);
    QCOMPARE(c.error, error);
    QCOMPARE(c.lineCount, lines);
    QCOMPARE(int(c.entries.size()), entriesBefore);
    QCOMPARE(c.failedRecord, failedRecord);
    QCOMPARE(c.failedLine, failedLine);
    QCOMPARE(c.emptyLine, emptyLine);
    QCOMPARE(c.faultCount, 1);
    QCOMPARE(c.faults.size(), size_t(1));
    QCOMPARE(c.faults.front().line, failedLine);
    QCOMPARE(c.faults.front().shortLine, shortLine);
    QVERIFY(!tapeErrorReason(c).isEmpty());
    QVERIFY(!tapeErrorReasonJa(c).isEmpty());
    // What would be spoken is never garbage: no entry holds a replacement character.
    for (const TapeRec &rec : c.entries)
        QVERIFY(!rec.strTapeText.contains(QChar(0xFFFD)));
}

// Reading goes on after a fault to collect the rest, while the entries stop at the first one. The
// test builds 27 faults and compares their lines with the ones noted while the bytes were put
// together.
void TestTapeFile::everyFaultIsListed()
{
    // Faults of every kind, each at its own line, and more of them than are listed.
    QByteArray bytes = line(u"次は、市役所前です。"_s, 1, 1);
    QList<qint32> expected;
    // The text is appended first, so the number of line feeds so far is the number of the line
    // just added. The first call adds the second line and notes 2.
    auto add = [&](const QByteArray &l, bool bad) {
        bytes += l;
        if (bad)
            expected << qint32(bytes.count('\n'));
    };
    add("b,x,1\r\n", true);
    add("\r\n", true);
    add("c,1\r\n", true);
    // A good line right after the short one. It is not expected in the list, so the reader has to
    // pick up again at the start of this line and not carry on with its fields shifted.
    add(line(u"次は、駅前です。"_s, 1, 1), false);
    add(u"次は、本町です。"_s.toUtf8() + ",1,1\r\n", true);
    add(ApiLib::toSjis(u"次は"_s) + "\xFD,1,1\r\n", true);
    add("d,70000,1\r\n", true);
    // Every second line is bad, which gives 20 faults with good lines between them, enough to go
    // past the limit of the list.
    for (int i = 0; i < 40; ++i)
        add(i % 2 ? QByteArray("e,1,y\r\n") : QByteArray("f,1,1\r\n"), i % 2 == 1);
    // Two lines but one fault, placed last because an open quote has no end before the end of the
    // data. It lies beyond the listed faults, so just the total takes it in.
    add("\"never closed,1,1\r\ng,1,1\r\n", true);

    const TapeFileContent c = parseTapeFile(bytes);
    QCOMPARE(c.faultCount, int(expected.size()));
    // The list is cut at MaxFaults while faultCount goes on counting, so a reader of the result
    // can tell that there are more.
    QCOMPARE(c.faults.size(), size_t(TapeFileContent::MaxFaults));
    QList<qint32> listed;
    for (const TapeFault &f : c.faults)
        listed << f.line;
    QCOMPARE(listed, expected.first(TapeFileContent::MaxFaults));
    QCOMPARE(c.failedLine, 2);
    QCOMPARE(c.entries.size(), size_t(1));
}

// The same two entries in different byte forms. The column says whether the parser should report
// UTF-8, which it has to find out from the bytes, as just one row carries a byte order mark.
void TestTapeFile::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    const QString a = u"次は、市役所前です。"_s;
    const QString b = u"お降りの方は、お知らせください。"_s;
    const QByteArray lines = "\"" + a.toUtf8() + "\",1,1\r\n" + b.toUtf8() + ",0,2\r\n";
    QTest::newRow("Shift-JIS") << line(a, 1, 1) + line(b, 0, 2) << false;
    QTest::newRow("UTF-8") << lines << true;
    QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + lines << true;
    // replace changes the array in place, so it works on a copy and leaves the constant as it was.
    QTest::newRow("UTF-8, LF only") << QByteArray(lines).replace("\r\n", "\n") << true;
    // Short UTF-8 is often valid Shift-JIS as well; it is still UTF-8.
    QTest::newRow("UTF-8 that is valid Shift-JIS too")
        << "\"" + a.toUtf8() + "\",1,1\r\n" +
               u"お降りの方は、お知らせください。ホンマチ"_s.toUtf8() + ",0,2\r\n"
        << true;
    // Half-width katakana in Shift-JIS are single high bytes, never valid UTF-8.
    QTest::newRow("Shift-JIS with half-width kana")
        << line(a, 1, 1) + ApiLib::toSjis(b) + ApiLib::toSjis(u"ｵｼﾗｾ"_s) + ",0,2\r\n"
        << false;
}

// Whatever the encoding, the same entries.
void TestTapeFile::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    const TapeFileContent c = parseTapeFile(bytes);
    QCOMPARE(c.error, TapeReadError::None);
    QCOMPARE(c.utf8, utf8);
    QCOMPARE(c.entries.size(), size_t(2));
    QCOMPARE(c.entries[0].strTapeText, u"次は、市役所前です。"_s);
    // Two of the rows add katakana to the end of this text, so only the common beginning is
    // compared.
    QVERIFY(c.entries[1].strTapeText.startsWith(u"お降りの方は、お知らせください。"_s));
    QCOMPARE(c.entries[1].nSnd, qint16(2));
}

// The first text is 2000 characters, 4000 bytes in Shift-JIS, and must come back whole. The loop
// starts at 2 because that line is entry 1, so stop i sits at index i - 1 and the last one, 10000,
// at index 9999.
void TestTapeFile::largeFileAndLongText()
{
    const QString longText(2000, QChar(0x3042));
    QByteArray bytes = line(longText, 1, 1);
    for (int i = 2; i <= 10000; ++i)
        bytes += line(QStringLiteral("停留所%1").arg(i), i % 2, i % 4);
    const TapeFileContent c = parseTapeFile(bytes);
    QCOMPARE(c.error, TapeReadError::None);
    QCOMPARE(c.lineCount, 10000);
    QCOMPARE(c.entries.size(), size_t(10000));
    QCOMPARE(c.entries[0].strTapeText, longText);
    QCOMPARE(c.entries[9999].strTapeText, QStringLiteral("停留所10000"));
}

// The position stays between the first and last entry once a button is pressed. In ffffb the
// fourth f stays silent at 3, so b speaks 2. In bf the b moves from 0 to 1 without speaking, so f
// speaks 2 and not 1. In fbb both backs stay silent at 1.
void TestTapeFile::stepsThroughThreeEntries_data()
{
    QTest::addColumn<QString>("presses");      // f forward, b back
    QTest::addColumn<QList<qint32>>("spoken"); // entry spoken by each press, 0 none
    QTest::addColumn<qint32>("finalPos");
    QTest::newRow("forward x4 then back") << "ffffb" << QList<qint32>{1, 2, 3, 0, 2} << 2;
    QTest::newRow("back right after loading") << "bf" << QList<qint32>{0, 2} << 2;
    QTest::newRow("back at the first entry") << "fbb" << QList<qint32>{1, 0, 0} << 1;
}

void TestTapeFile::stepsThroughThreeEntries()
{
    QFETCH(QString, presses);
    QFETCH(QList<qint32>, spoken);
    QFETCH(qint32, finalPos);
    TapeDeck deck;
    QVERIFY(deck.load(threeLines()));
    QCOMPARE(deck.pos(), 0);
    // The fetched column hides the helper of the same name, so the helper needs the leading
    // colons.
    QCOMPARE(::spoken(deck, presses, byFlag()), spoken);
    QCOMPARE(deck.pos(), finalPos);
}

// Two presses leave the position at 2, which the one-entry route does not have. A load that
// succeeds sets it back to 0, so the first press speaks entry 1 and the others stay silent. Entry
// 2 of the earlier route must not show through either.
void TestTapeFile::shorterSecondRouteLimitsForward()
{
    TapeDeck deck;
    QVERIFY(deck.load(threeLines()));
    QCOMPARE(spoken(deck, QStringLiteral("ff"), byFlag()), (QList<qint32>{1, 2}));
    // The new route starts again before its first entry.
    QVERIFY(deck.load(QByteArray("one,0,0\r\n")));
    QCOMPARE(deck.count(), 1);
    QCOMPARE(spoken(deck, QStringLiteral("fff"), byFlag()), (QList<qint32>{1, 0, 0}));
    QCOMPARE(deck.text(1), QStringLiteral("one"));
    QCOMPARE(deck.text(2), QString());
}

// The alias depends on the direction of the last press, S3 for forward and S2 for back, while the
// file depends on the entry reached and the always setting.
void TestTapeFile::preAnnounceSound_data()
{
    QTest::addColumn<bool>("always");
    QTest::addColumn<QString>("presses");
    QTest::addColumn<QStringList>("sounds"); // of the last press: file, alias
    // Entries' flags are 1, 2, 3 (threeLines), and a fourth entry with flag 4 below.
    QTest::newRow("always, forward") << true << "f" << QStringList{u"always.wav"_s, u"S3"_s};
    // The always setting holds for forward alone. Here ffb ends on entry 1, whose flag 1 picks
    // one.wav.
    QTest::newRow("always, back uses the flag")
        << true << "ffb" << QStringList{u"one.wav"_s, u"S2"_s};
    QTest::newRow("by flag 2, forward") << false << "ff" << QStringList{u"two.wav"_s, u"S3"_s};
    QTest::newRow("by flag 3, forward") << false << "fff" << QStringList{u"three.wav"_s, u"S3"_s};
    QTest::newRow("by flag 2, back") << false << "fffb" << QStringList{u"two.wav"_s, u"S2"_s};
    // The entry is still spoken; what is missing is the sound file, and the alias is set all the
    // same.
    QTest::newRow("flag outside 1..3 plays nothing")
        << false << "ffff" << QStringList{u""_s, u"S3"_s};
    QTest::newRow("always, even flag 4") << true << "ffff" << QStringList{u"always.wav"_s, u"S3"_s};
}

void TestTapeFile::preAnnounceSound()
{
    QFETCH(bool, always);
    QFETCH(QString, presses);
    QFETCH(QStringList, sounds);
    TapeDeck deck;
    QVERIFY(deck.load(threeLines() + line(QStringLiteral("四"), 0, 4)));
    PreAnnounceSettings s = byFlag();
    s.always = always;
    // byFlag turns sync on, so turning it off here shows that the step carries the caller's
    // setting and not a fixed value.
    s.sync = false;
    TapeStep last;
    for (const QChar p : presses)
        last = p == QLatin1Char('f') ? deck.next(s) : deck.back(s);
    QVERIFY(last.speak);
    QCOMPARE(last.soundFile, sounds[0]);
    QCOMPARE(last.soundAlias, sounds[1]);
    QCOMPARE(last.soundSync, false);
}

// In the first two rows the position 2 is left over from the two presses; in the others it is also
// the number of the record that failed. The count is the new file's line count even then, so it
// can be larger than the number of entries read, as in the overflow row with 3 lines and one
// entry.
void TestTapeFile::failedLoadKeepsWhatWasLeft_data()
{
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint32>("count");
    QTest::addColumn<qint32>("pos");
    QTest::addColumn<QString>("text1");

    // The first route (three lines, position 2) is loaded before each of these.
    QTest::newRow("missing file: no lines, old table and position")
        << true << QByteArray() << 0 << 2 << QString();
    QTest::newRow("empty file: the same") << false << QByteArray() << 0 << 2 << QString();
    QTest::newRow("overflow on line 2: entry 1 loaded, position on the bad one")
        << false << QByteArray("new,1,1\r\nbad,70000,1\r\nc,0,0\r\n") << 3 << 2
        << QStringLiteral("new");
    QTest::newRow("more entries than lines: position past the end")
        << false << QByteArray("x,1,1,y,1,1\r\n") << 1 << 2 << QStringLiteral("x");
}

void TestTapeFile::failedLoadKeepsWhatWasLeft()
{
    QFETCH(bool, missing);
    QFETCH(QByteArray, bytes);
    QFETCH(qint32, count);
    QFETCH(qint32, pos);
    QFETCH(QString, text1);

    TapeDeck deck;
    QVERIFY(deck.load(threeLines()));
    spoken(deck, QStringLiteral("ff"), byFlag());
    // An empty optional stands for a file that is not there, as opposed to one that is there with
    // no bytes in it. Both arms spell out the type so that the conditional has a single one.
    QVERIFY(!deck.load(missing ? std::optional<QByteArray>() : std::optional<QByteArray>(bytes)));
    QCOMPARE(deck.count(), count);
    QCOMPARE(deck.pos(), pos);
    QCOMPARE(deck.text(1), text1);
    // Stepping on from there never leaves the table.
    for (int i = 0; i < 3; ++i) {
        const TapeStep s = deck.next(byFlag());
        // In the last row the position 2 is already past the count of 1, so next has to bring it
        // back within the table and not just refuse to go further.
        QVERIFY(s.pos <= deck.count());
        QVERIFY(!s.speak || s.pos >= 1);
    }
}

// Entries are numbered from 1, so 0 is outside, as is 4 in a table of three. The two checks at the
// end show that 0 is not simply what the deck answers for any number.
void TestTapeFile::valuesOutsideTheTableAreZero()
{
    TapeDeck deck;
    QVERIFY(deck.load(threeLines()));
    for (const qint32 n : {-1, 0, 4, 1 << 30}) {
        QCOMPARE(deck.step(n), qint16(0));
        QCOMPARE(deck.snd(n), qint16(0));
    }
    QCOMPARE(deck.step(2), qint16(1));
    QCOMPARE(deck.snd(3), qint16(3));
}

// Each route number needs two sample files: the tape file in the tape folder and a fare file named
// after the route.
void TestTapeFile::sampleRoutes_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("1") << "1";
    QTest::newRow("12") << "12";
    QTest::newRow("23") << "23";
}

void TestTapeFile::sampleRoutes()
{
    // The bundled announcements read whole, and the entries that step the fares take the
    // tape from the first stop to the last, each with a chime that is there.
    QFETCH(QString, route);
    // The build has to define the macro as a string literal with the samples folder.
    const QDir samples(QStringLiteral(MIRASEL_SAMPLES_DIR));
    QFile tape(TapeFilePath(samples.filePath(QStringLiteral("tape")), route));
    QVERIFY(tape.open(QIODevice::ReadOnly));
    const QByteArray bytes = tape.readAll();
    // Checked on the raw bytes, because the parser also accepts bare line feeds and a missing last
    // line end and would not notice them. Equal counts mean that each line feed has a carriage
    // return before it.
    QVERIFY(bytes.endsWith("\r\n"));
    QVERIFY(!bytes.contains("\n\n") && bytes.count('\n') == bytes.count("\r\n"));
    const TapeFileContent c = parseTapeFile(bytes);
    QCOMPARE(c.error, TapeReadError::None);

    QFile fares(samples.filePath(route + QStringLiteral(".csv")));
    QVERIFY(fares.open(QIODevice::ReadOnly | QIODevice::Text));
    int stops = 0;
    while (!fares.atEnd()) {
        const QByteArray l = fares.readLine().trimmed();
        // A line counts as one stop unless it is blank or starts with a hash sign.
        stops += !l.isEmpty() && !l.startsWith('#') ? 1 : 0;
    }
    int steps = 0;
    QSet<int> flags;
    for (const TapeRec &rec : c.entries) {
        QVERIFY(!rec.strTapeText.contains(QChar(0xFFFD)));
        steps += rec.nStep == 1 ? 1 : 0;
        flags.insert(rec.nSnd);
        // Flags outside 1 to 3 play no sound of their own, so no file is asked for.
        if (rec.nSnd >= 1 && rec.nSnd <= 3)
            QVERIFY(samples.exists(QStringLiteral("sounds/announce%1.wav").arg(rec.nSnd)));
    }
    // The tape starts at the first stop, so moving to the last one takes one step fewer than there
    // are stops: 10 stops need 9 steps.
    QCOMPARE(steps, stops - 1);
    QVERIFY(flags.contains(1) && flags.contains(3));
}

// The tests need no window, so a main without a GUI application is enough. The moc include after
// it is required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTapeFile)
#include "tst_tapefile.moc"
