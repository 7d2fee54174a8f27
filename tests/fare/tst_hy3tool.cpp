#include "Hy3Fixture.h"
#include "base/ApiLib.h"
#include "fare/Hy3Reader.h"
#include "mirasel-hy3/Hy3Csv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Hy3Fixture;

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
};

void TestHy3Tool::csvToHy3Bytes()
{
    const QByteArray csv = "# 停留所名,整理券番号,運賃…\n"
                           "\n"
                           "駅前,1,0,-1\r\n"
                           "\"A,B\",2,170\n";
    const Hy3Csv::ParseResult p = Hy3Csv::parseCsv(csv);
    QVERIFY(p.ok());
    const QByteArray expected =
        le16(2) + record("\x89\x77\x91\x4f", 1, {0, -1}) + record("A,B", 2, {170});
    QCOMPARE(Hy3Csv::encodeHy3(p.rows), expected);
}

void TestHy3Tool::hy3RoundTrip()
{
    // A file written by hand, with a name of 0 bytes, a quote and a comma in a name, and
    // a value in the last column.
    QByteArray last = record("Z", 3, {});
    last.chop(2);
    last += le16(-32768);
    const QByteArray hy3 =
        le16(3) + record("", 0, {1, 2, 3}) + record("a\"b,c", -7, {32767}) + last;
    const Hy3Csv::DumpResult d = Hy3Csv::dumpCsv(hy3);
    QVERIFY(d.ok());
    QVERIFY(d.warnings.empty());
    const Hy3Csv::ParseResult p = Hy3Csv::parseCsv(d.csv);
    QVERIFY2(p.ok(), qPrintable(p.problems.empty() ? QString() : p.problems[0].reason));
    QCOMPARE(Hy3Csv::encodeHy3(p.rows), hy3);
}

void TestHy3Tool::csvRoundTrip()
{
    const QByteArray csv = "城北ニュータウン,12,470,440,410,380,350,320,22,3\n"
                           "\" 空白つき \",1,0,0,0,0,0,0\n";
    const Hy3Csv::ParseResult p = Hy3Csv::parseCsv(csv);
    QVERIFY(p.ok());
    const Hy3Csv::DumpResult d = Hy3Csv::dumpCsv(Hy3Csv::encodeHy3(p.rows));
    QVERIFY(d.ok());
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
    QCOMPARE(p.problems.size(), std::size_t(1));
    QCOMPARE(p.problems[0].line, 4);
    QCOMPARE(p.problems[0].column, 2);
}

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
        << QByteArray("버스,1\n") << 1 << 1 << "\"버\" (U+BC84) cannot be written in Shift-JIS";
    QTest::newRow("too many columns")
        << ("A,1" + QByteArray(",0").repeated(151) + "\n") << 1 << 153 << "153 fields";
    QTest::newRow("quote left open")
        << QByteArray("\"A,1,2\n") << 1 << 0 << "the quote is not closed";
    QTest::newRow("stray quote") << QByteArray("A\"B,1\n") << 1 << 0 << "a quote inside";
    QTest::newRow("a line of 2 MB") << QByteArray("A,1\n") + QByteArray(2 << 20, '7') + "\n"
                                    << 2 << 0 << "longer than";
    QTest::newRow("not UTF-8") << QByteArray("ok,1\n\x89\x77,1\n") << 2 << 0 << "not valid UTF-8";
}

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

void TestHy3Tool::badHy3_data()
{
    QTest::addColumn<QByteArray>("hy3");
    QTest::addColumn<QString>("reason");
    QTest::newRow("cut short") << plainFile(3).chopped(10) << "record 3: the file ends";
    QTest::newRow("negative count") << le16(-1) << "count -1 is negative";
    QTest::newRow("302 records") << plainFile(302) << "302 is more than the 301 rows";
    QTest::newRow("name not Shift-JIS")
        << (le16(1) + record("\x82", 1, {})) << "record 1: the stop name is not valid Shift-JIS";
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

void TestHy3Tool::commandLine()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bad = dir.filePath(QStringLiteral("bad.csv"));
    const QString out = dir.filePath(QStringLiteral("1.hy3"));
    {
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

void TestHy3Tool::samplesMatchTheirSources()
{
    const QDir samples(QStringLiteral(SAMPLES_DIR));
    const QStringList csvs = samples.entryList({QStringLiteral("*.csv")}, QDir::Files);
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

QTEST_GUILESS_MAIN(TestHy3Tool)
#include "tst_hy3tool.moc"
