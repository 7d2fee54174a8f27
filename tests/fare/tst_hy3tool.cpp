/*
 * Checks the conversion between CSV text and the binary .hy3 fare format, first in process and
 * then by running the command-line tool. CSV goes through parseCsv to rows and through encodeHy3
 * to bytes; dumpCsv takes bytes back to CSV. Expected bytes are put together by hand with le16 and
 * record, so the encoder is not measured against itself. The tests share no state, and those that
 * write files do so in a temporary directory of their own. HY3_TOOL and SAMPLES_DIR must come from
 * the build as string literals.
 */
#include "Hy3Fixture.h"
#include "base/ApiLib.h"
#include "fare/Hy3Csv.h"
#include "fare/Hy3Reader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Hy3Fixture;

// Qt Test finds the slots by name: a slot X with a partner X_data runs once for each row the
// partner adds, and QFETCH reads a column by name and type. Renaming one half of a pair, or
// changing a column's type on one side, fails at run time and not in the compiler.
class TestHy3Tool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void csvToHy3Bytes();
    void hy3RoundTrip();
    void csvRoundTrip();
    void namesWithLineBreaksRoundTrip_data();
    void namesWithLineBreaksRoundTrip();
    void problemsAfterAQuotedLineBreakNameTheirLine();
    void badCsv_data();
    void badCsv();
    void tooManyRows();
    void badHy3_data();
    void badHy3();
    void commandLine();
    void samplesMatchTheirSources();
    void sampleFaresFitTheBoardAtNight();

    // What users have: look-alike characters, Shift-JIS CSV, duplicate codes of old tools.
    void lookAlikesFoldToShiftJis_data();
    void lookAlikesFoldToShiftJis();
    void shiftJisCsvReads_data();
    void shiftJisCsvReads();
    void everyBadCharacterOfALineIsReported_data();
    void everyBadCharacterOfALineIsReported();
    void singleByteRunsThatShiftTheCuttingWarn_data();
    void singleByteRunsThatShiftTheCuttingWarn();
    void dumpTakesSecondCodesOfOneCharacter_data();
    void dumpTakesSecondCodesOfOneCharacter();
    void toolSaysWhatItReadAndWarns();
};

// The input mixes what the parser has to pass over or accept: a comment, a blank line, both kinds
// of line end and a comma inside quotes. The comment and the blank line yield no row, so the count
// at the start of the file is 2.
void TestHy3Tool::csvToHy3Bytes()
{
    const QByteArray csv = "# 停留所名,整理券番号,運賃…\n"
                           "\n"
                           "駅前,1,0,-1\r\n"
                           "\"A,B\",2,170\n";
    const Hy3Csv::ParseResult p = Hy3Csv::parseCsv(csv);
    QVERIFY(p.ok());
    // record fills the columns it is not given with 0, which must match what the encoder writes
    // for the short CSV rows: the first has two values, the second one.
    const QByteArray expected =
        le16(2) + record("\x89\x77\x91\x4f", 1, {0, -1}) + record("A,B", 2, {170});
    QCOMPARE(Hy3Csv::encodeHy3(p.rows), expected);
}

// Goes from bytes to CSV and back, so anything the dump loses or quotes wrongly shows as a
// difference in bytes. 32767 and -32768 are the two ends of a signed 16-bit value.
void TestHy3Tool::hy3RoundTrip()
{
    // A file written by hand, with a name of 0 bytes, a quote and a comma in a name, and
    // a value in the last column.
    QByteArray last = record("Z", 3, {});
    // The last column is the record's final two bytes; cutting them off and appending another
    // value sets it without listing the columns before it.
    last.chop(2);
    last += le16(-32768);
    const QByteArray hy3 =
        le16(3) + record("", 0, {1, 2, 3}) + record("a\"b,c", -7, {32767}) + last;
    const Hy3Csv::DumpResult d = Hy3Csv::dumpCsv(hy3);
    QVERIFY(d.ok());
    QVERIFY(d.warnings.empty());
    const Hy3Csv::ParseResult p = Hy3Csv::parseCsv(d.csv);
    // The message can be evaluated even when the check passes, so it must not index problems while
    // that list is empty.
    QVERIFY2(p.ok(), qPrintable(p.problems.empty() ? QString() : p.problems[0].reason));
    QCOMPARE(Hy3Csv::encodeHy3(p.rows), hy3);
}

// The opposite way round: CSV to bytes to CSV. The input is already in the form the dump writes,
// with at least six values in a row; a shorter row such as 駅前,1,170 comes back padded with zeros,
// as commandLine shows, and would not compare equal.
void TestHy3Tool::csvRoundTrip()
{
    const QByteArray csv = "城北ニュータウン,12,470,440,410,380,350,320,22,3\n"
                           "\" 空白つき \",1,0,0,0,0,0,0\n";
    const Hy3Csv::ParseResult p = Hy3Csv::parseCsv(csv);
    QVERIFY(p.ok());
    const Hy3Csv::DumpResult d = Hy3Csv::dumpCsv(Hy3Csv::encodeHy3(p.rows));
    QVERIFY(d.ok());
    // Element 0 is a line the dump puts before the rows, so the rows begin at 1.
    const QList<QByteArray> lines = d.csv.split('\n');
    QCOMPARE(lines.value(1), QByteArray("城北ニュータウン,12,470,440,410,380,350,320,22,3"));
    QCOMPARE(lines.value(2), QByteArray("\" 空白つき \",1,0,0,0,0,0,0"));
}

void TestHy3Tool::namesWithLineBreaksRoundTrip_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("line feed") << QByteArray("上り\n下り");
    QTest::newRow("CR LF") << QByteArray("A\r\nB");
    QTest::newRow("carriage return alone") << QByteArray("A\rB");
    QTest::newRow("line feed at the end") << QByteArray("A\n");
    QTest::newRow("line feed and a comma") << QByteArray("\n,\n");
    QTest::newRow("quote and line feed") << QByteArray("\"\n\"");
}

void TestHy3Tool::namesWithLineBreaksRoundTrip()
{
    // The dump of a file whose names hold line breaks must build back to the same bytes,
    // with a plain row after it still read as its own row.
    QFETCH(QByteArray, name);
    const QByteArray sjis = ApiLib::toSjis(QString::fromUtf8(name));
    const QByteArray hy3 = le16(2) + record(sjis, 5, {120, -1}) + record("B", 6, {130});
    const Hy3Csv::DumpResult d = Hy3Csv::dumpCsv(hy3);
    QVERIFY(d.ok());
    const Hy3Csv::ParseResult p = Hy3Csv::parseCsv(d.csv);
    QVERIFY2(p.ok(), qPrintable(p.problems.empty() ? QString() : p.problems[0].reason));
    QCOMPARE(p.rows.size(), std::size_t(2));
    QCOMPARE(Hy3Csv::encodeHy3(p.rows), hy3);
}

void TestHy3Tool::problemsAfterAQuotedLineBreakNameTheirLine()
{
    // A comment may hold a lone quote without swallowing the lines after it, and a bad
    // number after a two-line name is reported on the line it stands on.
    const QByteArray csv = "# a comment with \" in it\n"
                           "\"two\nlines\",1,2\n"
                           "C,x\n";
    const Hy3Csv::ParseResult p = Hy3Csv::parseCsv(csv);
    // The lines count as 1 for the comment, 2 and 3 for the quoted name and 4 for C,x, where x is
    // field 2. Exactly one problem also shows that neither the comment's quote nor the two-line
    // row was found at fault.
    QCOMPARE(p.problems.size(), std::size_t(1));
    QCOMPARE(p.problems[0].line, 4);
    QCOMPARE(p.problems[0].column, 2);
}

// line and column count from 1, and a column is a field of the row: 1 the name, 2 the ticket
// number, 3 onwards the values. The reason text counts the value columns instead, so 40000 in
// field 5 is called column 3. Column 0 marks a problem of the whole line, such as an open quote.
void TestHy3Tool::badCsv_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not a number") << QByteArray("A,1,170\nB,1,17O\n") << 2 << 3
                                  << "column 1 \"17O\" is not a whole number";
    QTest::newRow("beyond 16 bits")
        << QByteArray("A,1,0,0,40000\n") << 1 << 5 << "column 3 40000 does not fit in 16 bits";
    QTest::newRow("ticket below 16 bits")
        << QByteArray("A,-32769\n") << 1 << 2 << "ticket number -32769 does not fit";
    QTest::newRow("empty value") << QByteArray("A,1,,5\n") << 1 << 3 << "column 1 is empty";
    QTest::newRow("ticket missing")
        << QByteArray("A\n") << 1 << 2 << "the ticket number is missing";
    QTest::newRow("name outside Shift-JIS")
        << QByteArray("버,1\n") << 1 << 1 << "\"버\" (U+BC84) cannot be written in Shift-JIS";
    // Two fields and 151 zeros make 153. A row holds 150 values after the name and the ticket
    // number, so field 153 is the first that does not fit.
    QTest::newRow("too many columns")
        << ("A,1" + QByteArray(",0").repeated(151) + "\n") << 1 << 153 << "153 fields";
    QTest::newRow("quote left open")
        << QByteArray("\"A,1,2\n") << 1 << 0 << "the quote is not closed";
    QTest::newRow("stray quote") << QByteArray("A\"B,1\n") << 1 << 0 << "a quote inside";
    QTest::newRow("a line of 2 MB") << QByteArray("A,1\n") + QByteArray(2 << 20, '7') + "\n"
                                    << 2 << 0 << "longer than";
    // FF is neither UTF-8 nor Shift-JIS; the text is taken as UTF-8.
    QTest::newRow("neither UTF-8 nor Shift-JIS")
        << QByteArray("ok,1\n\xff,1\n") << 2 << 0 << "byte FF is not valid UTF-8";
}

// A single bad line refuses the whole file: rows is empty even where an earlier line, such as
// A,1,170, was good. The reason is matched by a part of its text, so the wording around it may
// change but the line and column may not.
void TestHy3Tool::badCsv()
{
    QFETCH(QByteArray, csv);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, reason);
    const Hy3Csv::ParseResult p = Hy3Csv::parseCsv(csv);
    QVERIFY(!p.ok());
    QVERIFY(p.rows.empty());
    QCOMPARE(p.problems.size(), std::size_t(1));
    QCOMPARE(p.problems[0].line, line);
    QCOMPARE(p.problems[0].column, column);
    QVERIFY2(p.problems[0].reason.contains(reason), qPrintable(p.problems[0].reason));
}

void TestHy3Tool::tooManyRows()
{
    QByteArray csv = "# header\n";
    for (int i = 1; i <= 302; ++i)
        csv += "S" + QByteArray::number(i) + ",1,100\n";
    const Hy3Csv::ParseResult p = Hy3Csv::parseCsv(csv);
    QCOMPARE(p.problems.size(), std::size_t(1));
    QCOMPARE(p.problems[0].line, 303);
    QVERIFY(p.problems[0].reason.contains(QLatin1String("at most 301 rows")));
    csv.truncate(csv.lastIndexOf("S302"));
    QVERIFY(Hy3Csv::parseCsv(csv).ok());
}

// Cutting ten bytes leaves the third record incomplete while the count still says 3. In the last
// case 82 is the first byte of a two-byte character, but the name ends there; A is character 1, so
// the problem is at character 2.
void TestHy3Tool::badHy3_data()
{
    QTest::addColumn<QByteArray>("hy3");
    QTest::addColumn<QString>("reason");
    QTest::newRow("cut short") << plainFile(3).chopped(10) << "record 3: the file ends";
    QTest::newRow("negative count") << le16(-1) << "count -1 is negative";
    QTest::newRow("302 records") << plainFile(302) << "302 is more than the 301 rows";
    QTest::newRow("name not Shift-JIS")
        << (le16(1) + record("A\x82", 1, {}))
        << "record 1: the stop name's byte 82 is not valid Shift-JIS (character 2)";
}

void TestHy3Tool::badHy3()
{
    QFETCH(QByteArray, hy3);
    QFETCH(QString, reason);
    const Hy3Csv::DumpResult d = Hy3Csv::dumpCsv(hy3);
    QVERIFY(!d.ok());
    QVERIFY(d.csv.isEmpty());
    QVERIFY2(d.problems[0].reason.contains(reason), qPrintable(d.problems[0].reason));
}

// Runs the tool three times on one output path: a build that must fail, a build that must succeed,
// and a dump of its result. The failing build comes first, because it is checked by the file not
// being there.
void TestHy3Tool::commandLine()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bad = dir.filePath(QStringLiteral("bad.csv"));
    const QString out = dir.filePath(QStringLiteral("1.hy3"));
    {
        // The block ends the QFile's life, which closes it and flushes the text before the tool
        // opens it.
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("A,1,170\nB,1,x\n");
    }
    QProcess p;
    p.start(QStringLiteral(HY3_TOOL), {QStringLiteral("build"), bad, out});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(p.readAllStandardError().contains(bad.toUtf8() + ":2:3: column 1 \"x\""),
             "error names file, line and column");
    QVERIFY(!QFile::exists(out));

    const QString good = dir.filePath(QStringLiteral("good.csv"));
    {
        QFile f(good);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("駅前,1,170\n");
    }
    p.start(QStringLiteral(HY3_TOOL), {QStringLiteral("build"), good, out});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), le16(1) + record("\x89\x77\x91\x4f", 1, {170}));

    p.start(QStringLiteral(HY3_TOOL), {QStringLiteral("dump"), out});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(p.readAllStandardOutput().endsWith("駅前,1,170,0,0,0,0,0\n"));
}

namespace {

// The fare data sources among the samples (K.csv): not their announcements (Ktp.csv) or ride
// data (K-ride.csv) beside them.
QStringList fareSources(const QDir &samples)
{
    QStringList names = samples.entryList({QStringLiteral("*.csv")}, QDir::Files);
    names.removeIf([](const QString &name) {
        return !QRegularExpression(QStringLiteral("^[0-9]+\\.csv$")).match(name).hasMatch();
    });
    return names;
}

} // namespace

// Keeps the binary samples in step with their CSV: whoever edits a sample CSV has to build its
// .hy3 again, or the byte comparison fails and names the stale file.
void TestHy3Tool::samplesMatchTheirSources()
{
    const QDir samples(QStringLiteral(SAMPLES_DIR));
    const QStringList csvs = fareSources(samples);
    // Two names that must be there, so an empty or misplaced folder cannot pass by giving the loop
    // nothing to do.
    QVERIFY(csvs.contains(QStringLiteral("1.csv")));
    QVERIFY(csvs.contains(QStringLiteral("12.csv")));
    for (const QString &name : csvs) {
        QFile csv(samples.filePath(name));
        QFile hy3(samples.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".hy3")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QVERIFY2(hy3.open(QIODevice::ReadOnly), qPrintable(hy3.fileName()));
        const Hy3Csv::ParseResult p = Hy3Csv::parseCsv(csv.readAll());
        QVERIFY2(p.ok(), qPrintable(name));
        QVERIFY2(Hy3Csv::encodeHy3(p.rows) == hy3.readAll(), qPrintable(name + " is stale"));
    }
}

void TestHy3Tool::sampleFaresFitTheBoardAtNight()
{
    // A fare too long for its cells shows as dashes, so a sample route keeps its fares
    // readable with 深夜料金 too: three digits on the unit's board, four on the board of
    // fourteen tickets that route 45 is for.
    const QDir samples(QStringLiteral(SAMPLES_DIR));
    for (const QString &name : fareSources(samples)) {
        QFile csv(samples.filePath(name));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const Hy3Csv::ParseResult p = Hy3Csv::parseCsv(csv.readAll());
        QVERIFY2(p.ok(), qPrintable(name));
        const bool wide = name == u"45.csv";
        // The fare is checked at twice its value, so 499 is the most for three digits (998) and
        // 4999 for four (9998); 500 doubles to 1000 and fails.
        const int most = wide ? 9999 : 999;
        for (const DataIo::FareRow &row : p.rows)
            for (int cell = 1; cell <= (wide ? 14 : 6); ++cell)
                QVERIFY2(row.nCol(cell) * 2 <= most, qPrintable(QStringLiteral("%1 %2 cell %3: %4")
                                                                    .arg(name, row.strChimei)
                                                                    .arg(cell)
                                                                    .arg(row.nCol(cell))));
    }
}

void TestHy3Tool::lookAlikesFoldToShiftJis_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("warning");
    // The name is "駅" + the character + "前"; warnings point at the character.
    QTest::newRow("wave dash") << u"\u301C"_qs << QByteArray("\x81\x60") << "U+301C";
    QTest::newRow("minus sign") << u"\u2212"_qs << QByteArray("\x81\x7C") << "U+2212";
    QTest::newRow("double vertical line") << u"\u2016"_qs << QByteArray("\x81\x61") << "U+2016";
    QTest::newRow("cent") << u"\u00A2"_qs << QByteArray("\x81\x91") << "U+00A2";
    QTest::newRow("pound") << u"\u00A3"_qs << QByteArray("\x81\x92") << "U+00A3";
    QTest::newRow("not sign") << u"\u00AC"_qs << QByteArray("\x81\xCA") << "U+00AC";
    QTest::newRow("em dash") << u"\u2014"_qs << QByteArray("\x81\x5C") << "U+2014";
    // The yen sign and overline take their full-width forms, keeping the 2-byte cutting.
    QTest::newRow("yen") << u"\u00A5"_qs << QByteArray("\x81\x8F") << "U+00A5";
    QTest::newRow("overline") << u"\u203E"_qs << QByteArray("\x81\x50") << "U+203E";
    // Text from a Mac: the voiced mark follows its kana.
    QTest::newRow("decomposed が") << u"\u304B\u3099"_qs << QByteArray("\x82\xAA") << "U+3099";
}

// The folded character has to give the exact stored bytes between 駅 (89 77) and 前 (91 4F), and
// just one warning. The parse still succeeds, since a fold replaces the character and does not
// refuse the line.
void TestHy3Tool::lookAlikesFoldToShiftJis()
{
    QFETCH(QString, written);
    QFETCH(QByteArray, stored);
    QFETCH(QString, warning);
    // Inside quotes too, so the position counts from the line, not the field.
    const QByteArray csv = "#\n\"駅" + written.toUtf8() + "前\",1,170\n";
    const Hy3Csv::ParseResult p = Hy3Csv::parseCsv(csv);
    QVERIFY2(p.ok(), qPrintable(p.problems.empty() ? QString() : p.problems[0].reason));
    QCOMPARE(Hy3Csv::encodeHy3(p.rows),
             le16(1) + record("\x89\x77" + stored + "\x91\x4f", 1, {170}));
    QCOMPARE(p.warnings.size(), std::size_t(1));
    QCOMPARE(p.warnings[0].line, 2);
    // Counted in the line, the quote is character 1, 駅 is 2 and the look-alike 3. Where a mark
    // follows its kana, the kana is 3 and the warning points at the mark, 4.
    const int offset =
        written.size() == 2 ? 4 : 3; // after the quote and 駅 // the mark stands after its kana
    QCOMPARE(p.warnings[0].character, offset);
    QVERIFY2(p.warnings[0].reason.contains(warning), qPrintable(p.warnings[0].reason));
}

void TestHy3Tool::shiftJisCsvReads_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("read");
    // "駅前,1,170" / "市役所,2,210" in Shift-JIS, as a spreadsheet saves it (CR LF).
    const QByteArray sjis = "\x89\x77\x91\x4f,1,170\r\n\x8e\x73\x96\xf0\x8f\x8a,2,210\r\n";
    const QByteArray utf8 = "駅前,1,170\n市役所,2,210\n";
    const int Auto = int(Hy3Csv::CsvEncoding::Auto);
    const int Utf8 = int(Hy3Csv::CsvEncoding::Utf8);
    const int Cp932 = int(Hy3Csv::CsvEncoding::Cp932);
    QTest::newRow("Shift-JIS detected") << sjis << Auto << Cp932;
    QTest::newRow("Shift-JIS asked for") << sjis << Cp932 << Cp932;
    QTest::newRow("UTF-8 detected") << utf8 << Auto << Utf8;
    QTest::newRow("UTF-8 with its mark") << "\xEF\xBB\xBF" + utf8 << Auto << Utf8;
    // A Shift-JIS file with a comment line holding a broken byte still reads as Shift-JIS.
    QTest::newRow("Shift-JIS, comment line first")
        << "# \x89\x5e\x92\xc0\r\n" + sjis << Auto << Cp932;
}

// Whichever way the text was read, the rows must encode to the same bytes; p.encoding tells which
// reading was taken, also when Auto was asked for.
void TestHy3Tool::shiftJisCsvReads()
{
    QFETCH(QByteArray, csv);
    QFETCH(int, asked);
    QFETCH(int, read);
    const Hy3Csv::ParseResult p = Hy3Csv::parseCsv(csv, Hy3Csv::CsvEncoding(asked));
    QVERIFY2(p.ok(), qPrintable(p.problems.empty() ? QString() : p.problems[0].reason));
    QCOMPARE(int(p.encoding), read);
    QCOMPARE(Hy3Csv::encodeHy3(p.rows), le16(2) + record("\x89\x77\x91\x4f", 1, {170}) +
                                            record("\x8e\x73\x96\xf0\x8f\x8a", 2, {210}));
}

// characters lists the positions expected, counting from 1 and in characters of the line, not
// bytes. In the Hangul name the space is character 3 and has a Shift-JIS form, so it is missing
// from the list. In the first byte case A is 1, FF 2, the space 3, B 4 and C3 5.
void TestHy3Tool::everyBadCharacterOfALineIsReported_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QList<int>>("characters");
    QTest::addColumn<QString>("reason");
    const int Utf8 = int(Hy3Csv::CsvEncoding::Utf8);
    const int Cp932 = int(Hy3Csv::CsvEncoding::Cp932);
    QTest::newRow("Hangul name") << QByteArray("ok,1\n버스 정류장,1\n") << Utf8
                                 << QList<int>{1, 2, 4, 5, 6} << "cannot be written in Shift-JIS";
    QTest::newRow("bytes that are not UTF-8")
        << QByteArray("A\xff B\xc3,1\n") << Utf8 << QList<int>{2, 5} << "not valid UTF-8";
    // 85 40 is an unassigned code, 82 before a comma has no trail byte.
    QTest::newRow("bytes that are not Shift-JIS")
        << QByteArray("\x89\x77\x85\x40\x91\x4f\x82,1\n") << Cp932 << QList<int>{2, 4}
        << "not valid Shift-JIS";
    // A folded look-alike does not hide the bad character after it.
    QTest::newRow("fold then bad")
        << QByteArray("A\u301C\u00E9\u00F1,1\n") << Utf8 << QList<int>{3, 4} << "cannot be written";
}

void TestHy3Tool::everyBadCharacterOfALineIsReported()
{
    QFETCH(QByteArray, csv);
    QFETCH(int, encoding);
    QFETCH(QList<int>, characters);
    QFETCH(QString, reason);
    const Hy3Csv::ParseResult p = Hy3Csv::parseCsv(csv, Hy3Csv::CsvEncoding(encoding));
    QList<int> seen;
    for (const Hy3Csv::Problem &problem : p.problems) {
        QCOMPARE(problem.line, csv.count('\n'));
        QVERIFY2(problem.reason.contains(reason), qPrintable(problem.reason));
        seen << problem.character;
    }
    QCOMPARE(seen, characters);
    QVERIFY(p.rows.empty());
}

// The name is cut into cells of two bytes. In 市民ﾎｰﾙ前 the kanji fill bytes 0 to 3 and the
// half-width run bytes 4 to 6, so 前 would start at byte 7, in the middle of a cell; the warning
// points at the run's first character, 3. In A停B停C停 the B puts the next character back on an even
// byte and C shifts it again, hence 1 and 5. A run at the end shifts nothing after it.
void TestHy3Tool::singleByteRunsThatShiftTheCuttingWarn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("characters");
    QTest::newRow("odd half-width run before kanji") << u"市民ﾎｰﾙ前"_qs << QList<int>{3};
    QTest::newRow("odd run at the end") << u"市民ﾎｰﾙ"_qs << QList<int>{};
    QTest::newRow("even run") << u"AB停"_qs << QList<int>{};
    QTest::newRow("voiced half-width kana, odd") << u"ﾊﾞｽ停"_qs << QList<int>{1};
    // The second run puts the cutting right again: one warning.
    QTest::newRow("run, then a run that mends it") << u"A停B停"_qs << QList<int>{1};
    QTest::newRow("two runs that each shift it") << u"A停B停C停"_qs << QList<int>{1, 5};
    QTest::newRow("even run inside a shifted stretch") << u"A停BC停"_qs << QList<int>{1};
    QTest::newRow("full width only") << u"駅前"_qs << QList<int>{};
}

void TestHy3Tool::singleByteRunsThatShiftTheCuttingWarn()
{
    QFETCH(QString, name);
    QFETCH(QList<int>, characters);
    const Hy3Csv::ParseResult p = Hy3Csv::parseCsv("ok,1\n" + name.toUtf8() + ",2,0\n");
    QVERIFY(p.ok());
    QCOMPARE(p.rows.size(), std::size_t(2));
    QCOMPARE(p.rows[1].strChimei, name);
    QList<int> seen;
    for (const Hy3Csv::Problem &w : p.warnings) {
        QCOMPARE(w.line, 2);
        QVERIFY2(w.reason.contains(QLatin1String("2-byte cells")), qPrintable(w.reason));
        seen << w.character;
    }
    QCOMPARE(seen, characters);
}

// CP932 has characters with more than one code. stored is a code a file may hold, shown the
// character it reads as, and written the code that the character takes when it is encoded, which
// is the one the warning has to name.
void TestHy3Tool::dumpTakesSecondCodesOfOneCharacter_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("written");
    QTest::newRow("FA4A Ⅰ") << QByteArray("\xFA\x4A") << u"Ⅰ"_qs << "87 54";
    QTest::newRow("EEE0 髙") << QByteArray("\xEE\xE0") << u"髙"_qs << "FB FC";
    QTest::newRow("879A ∵") << QByteArray("\x87\x9A") << u"∵"_qs << "81 E6";
    QTest::newRow("FA54 ¬") << QByteArray("\xFA\x54") << u"￢"_qs << "81 CA";
}

void TestHy3Tool::dumpTakesSecondCodesOfOneCharacter()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    QFETCH(QString, written);
    const Hy3Csv::DumpResult d =
        Hy3Csv::dumpCsv(le16(2) + record("A", 1, {}) + record("\x89\x77" + stored, 2, {5}));
    QVERIFY2(d.ok(), qPrintable(d.problems.empty() ? QString() : d.problems[0].reason));
    QVERIFY(QString::fromUtf8(d.csv).endsWith(u"駅"_qs + shown + u",2,5,0,0,0,0,0\n"_qs));
    QCOMPARE(d.warnings.size(), std::size_t(1));
    QVERIFY2(d.warnings[0].reason.startsWith(QLatin1String("record 2:")) &&
                 d.warnings[0].reason.contains(written),
             qPrintable(d.warnings[0].reason));
    // What the program shows is what dump wrote.
    QCOMPARE(DataIo::readHy3(record("\x89\x77" + stored, 2, {}).prepend(le16(1))).rows[0].strChimei,
             u"駅"_qs + shown);
}

void TestHy3Tool::toolSaysWhatItReadAndWarns()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString csv = dir.filePath(QStringLiteral("sjis.csv"));
    const QString out = dir.filePath(QStringLiteral("1.hy3"));
    {
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // "市民ﾎｰﾙ前" in Shift-JIS, as a spreadsheet saves it.
        f.write("\x8e\x73\x96\xaf\xce\xb0\xd9\x91\x4f,1,170\r\n");
    }
    QProcess p;
    p.start(QStringLiteral(HY3_TOOL), {QStringLiteral("build"), csv, out});
    QVERIFY(p.waitForFinished(10000));
    const QString errors = QString::fromLocal8Bit(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 0);
    QVERIFY2(errors.contains(csv + QStringLiteral(" read as Shift-JIS (CP932)")),
             qPrintable(errors));
    QVERIFY2(errors.contains(csv + QStringLiteral(":1:3: warning: stop name")), qPrintable(errors));
    QVERIFY(QFile::exists(out));

    // Asked to read it as UTF-8, every broken byte is named and nothing is written.
    QVERIFY(QFile::remove(out));
    // The --encoding option overrides detection. 8E, the file's first byte, cannot begin a UTF-8
    // character, so the run is refused at 1:1. The first run's file was removed beforehand, so the
    // last check is about this run alone.
    p.start(QStringLiteral(HY3_TOOL), {QStringLiteral("build"), QStringLiteral("--encoding"),
                                       QStringLiteral("utf-8"), csv, out});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 1);
    const QString refused = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(refused.contains(csv + QStringLiteral(":1:1: byte 8E is not valid UTF-8")),
             qPrintable(refused));
    QVERIFY(!QFile::exists(out));
}

// Makes a main with a QCoreApplication, so no display is needed. The generated .moc is included
// below because the class is declared in this source file.
QTEST_GUILESS_MAIN(TestHy3Tool)
#include "tst_hy3tool.moc"
