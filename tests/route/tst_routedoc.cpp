/*
 * Checks that a bus route's fare, tape and readings files survive being opened, edited and saved.
 * Each test works in its own temporary folder: it puts files there, opens them into a
 * RouteDoc::Route, changes that value in memory, and compares the encoded or saved bytes with what
 * is expected. Hy3Csv and mdlM_Tape act as independent readers, so RouteDoc's output is not judged
 * by RouteDoc alone. The table-driven tests carry each edit as a function in the data row, and the
 * short five-stop route 7 is the common starting point for them.
 */
#include "base/ApiLib.h"
#include "fare/Hy3Csv.h"
#include "route/RouteDoc.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a comparison with
// non-empty bytes also proves that the file exists.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return only from the function they stand in. A failure here marks the test
// as failed, but the caller still runs on to its next line.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Five stops, one ticket each, written as mirasel-hy3 build writes them.
const QByteArray FiveStops = "# 系統7 テスト線\n"
                             "# 停留所名,整理券番号,列1..列150 (運賃1..運賃6 が列1..列6)\n"
                             "駅前,1,0,0,0,0,0,0,701\n"
                             "本町,2,150,0,0,0,0,0,702\n"
                             "中央,3,200,150,0,0,0,0,703\n"
                             "病院,4,250,200,150,0,0,0,704\n"
                             "終点,5,300,250,200,150,0,0,705\n";

// The matching announcements: a greeting that does not step the board (0), then one entry for each
// stop after the first. Kept in Shift-JIS with CRLF, the form on disk, so that it can be compared
// byte for byte with a saved tape.
const QByteArray FiveTape = ApiLib::toSjis(QStringLiteral("毎度ご乗車ありがとうございます。,0,0\r\n"
                                                          "次は、本町です。,1,1\r\n"
                                                          "次は、中央です。,1,1\r\n"
                                                          "次は、病院です。,1,1\r\n"
                                                          "次は、終点、終点です。,1,3\r\n"));

// Lays down route 7 with the .hy3 encoded from the same CSV, so the two fare files agree from the
// start. Fares and tape share one folder here, which is why the tests using it pass the same path
// to open() twice.
void writeRoute(const QString &dir, const QByteArray &csv)
{
    const Hy3Csv::ParseResult parsed = Hy3Csv::parseCsv(csv);
    QVERIFY(parsed.ok());
    writeAll(dir + "/7.csv", csv);
    writeAll(dir + "/7.hy3", Hy3Csv::encodeHy3(parsed.rows));
    writeAll(dir + "/7tp.csv", FiveTape);
}

// The same two comment lines that FiveStops begins with. The expected CSVs start with them because
// an edit must leave the comments alone, even when the first stop is deleted.
QByteArray header()
{
    return "# 系統7 テスト線\n# 停留所名,整理券番号,列1..列150 (運賃1..運賃6 が列1..列6)\n";
}

using Edit = std::function<void(RouteDoc::Route &)>;

} // namespace

class tst_RouteDoc : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void samplesComeBackByteForByte_data();
    void samplesComeBackByteForByte();
    void edits_data();
    void edits();
    void refusedFilesAreNotOpened_data();
    void refusedFilesAreNotOpened();
    void validation_data();
    void validation();
    void savesOnlyWhatChanged();
};

// The first value is the route number, from which the file names are built. The second says
// whether the files come from the import tool or are copied from the samples folder.
void tst_RouteDoc::samplesComeBackByteForByte_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("imported");
    QTest::newRow("sample 1: long names, info columns 7 and 8") << "1" << false;
    QTest::newRow("sample 12: ride file") << "12" << false;
    QTest::newRow("sample 23: high fares") << "23" << false;
    QTest::newRow("sample 45: fourteen tickets, columns 149 and 150") << "45" << false;
    QTest::newRow("imported from open data (道南バス)") << "43" << true;
}

// Takes one route through four stages: opened and encoded at once, saved unchanged, encoded with
// its remembered lines dropped, and saved after one fare is raised. An imported route stops before
// the last stage.
void tst_RouteDoc::samplesComeBackByteForByte()
{
    QFETCH(QString, route);
    QFETCH(bool, imported);
    QTemporaryDir dir;
    const QString fare = dir.path() + "/fare";
    const QString tape = dir.path() + "/tape";
    // Fares and tape get separate folders here, so a mix-up of the two paths in open() or save()
    // would show. The five-stop tests cannot show that.
    QVERIFY(QDir().mkpath(fare) && QDir().mkpath(tape));
    // The order matters, since the checks below go by index: 0 is the .hy3, 1 the CSV, 2 the tape
    // and, for the samples only, 3 the readings.
    QStringList files;
    if (imported) {
        QProcess p;
        p.start(MIRASEL_GTFS,
                {"import", DONAN_FEED, "--route", "104300", "--keito", route, "--out", fare});
        // This is also false when the tool could not be started, so the exit code is read only
        // from a process that ran to its end.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        // The importer writes everything into its --out folder, so the tape has to be moved to
        // where open() is told to look for it.
        QVERIFY(QFile::rename(fare + "/" + route + "tp.csv", tape + "/" + route + "tp.csv"));
        files << fare + "/" + route + ".hy3" << fare + "/" + route + ".csv"
              << tape + "/" + route + "tp.csv";
    } else {
        const QString s = SAMPLES_DIR;
        for (const QString &ext : {QStringLiteral(".hy3"), QStringLiteral(".csv")}) {
            QVERIFY(QFile::copy(s + "/" + route + ext, fare + "/" + route + ext));
            files << fare + "/" + route + ext;
        }
        QVERIFY(QFile::copy(s + "/tape/" + route + "tp.csv", tape + "/" + route + "tp.csv"));
        QVERIFY(QFile::copy(s + "/tape/readings.csv", tape + "/readings.csv"));
        files << tape + "/" + route + "tp.csv" << tape + "/readings.csv";
        // Not every sample has ride data, and the file is left out of the list because it has no
        // encoder to be compared with. Whether it was found is checked through r.ride.
        if (QFile::exists(s + "/" + route + "-ride.csv"))
            QVERIFY(QFile::copy(s + "/" + route + "-ride.csv", fare + "/" + route + "-ride.csv"));
    }
    // Read before open() and save() run, so that later comparisons are with the untouched bytes.
    std::vector<QByteArray> before;
    for (const QString &f : files)
        before.push_back(readAll(f));

    RouteDoc::OpenResult opened = RouteDoc::open(fare, tape, route, false);
    QVERIFY2(opened.ok, qPrintable(opened.error));
    QVERIFY2(opened.notes.isEmpty(), qPrintable(opened.notes.join('\n')));
    const RouteDoc::Route &r = opened.route;
    QVERIFY(r.stopCount() > 2);
    QCOMPARE(r.ride.has_value(), route == "12" || imported);
    QCOMPARE(RouteDoc::encodeHy3(r), before[0]);
    QCOMPARE(RouteDoc::encodeCsv(r), before[1]);
    QCOMPARE(RouteDoc::encodeTape(r), before[2]);
    if (!imported)
        QCOMPARE(RouteDoc::encodeReadings(r), before[3]);
    // Only errors are ruled out. Warnings, such as a falling fare, may occur in real data and do
    // not make hasErrors() true.
    QVERIFY(!RouteDoc::hasErrors(RouteDoc::validate(r, 9999, true)));

    // Saved unchanged: nothing is written, every file is as it was.
    const RouteDoc::SaveResult saved = RouteDoc::save(r);
    QVERIFY(saved.ok);
    QCOMPARE(saved.written, QStringList());
    for (qsizetype i = 0; i < files.size(); ++i)
        QCOMPARE(readAll(files[i]), before[std::size_t(i)]);

    // Every row and entry written anew gives what the tools read back to the same data.
    RouteDoc::Route fresh = r;
    // While a stop still holds its csvLine, and a tape entry its raw bytes, the encoders can give
    // those back as they were. Emptying them in a copy forces each line to be built from the data,
    // which the byte comparison above could not test.
    for (RouteDoc::Stop &s : fresh.stops)
        s.csvLine.clear();
    for (RouteDoc::TapeEntry &e : fresh.tape)
        e.raw.clear();
    QCOMPARE(RouteDoc::encodeHy3(fresh), before[0]);
    // Compared as parsed rows and not as bytes, because a line written anew may be laid out
    // differently from the one it replaces and still mean the same.
    const Hy3Csv::ParseResult csv = Hy3Csv::parseCsv(RouteDoc::encodeCsv(fresh));
    QVERIFY(csv.ok());
    QCOMPARE(csv.rows, r.rows());
    const mdlM_Tape::TapeFileContent t = mdlM_Tape::parseTapeFile(RouteDoc::encodeTape(fresh));
    QCOMPARE(t.error, mdlM_Tape::TapeReadError::None);
    QCOMPARE(t.entries.size(), r.tape.size());
    for (std::size_t i = 0; i < r.tape.size(); ++i)
        QCOMPARE(t.entries[i].strTapeText, r.tape[i].rec.strTapeText);
    // For an imported route a rebuilt tape is held only to the same texts. The samples must also
    // give the same bytes.
    if (!imported)
        return;
    QCOMPARE(RouteDoc::encodeTape(fresh), before[2]);

    // Mended (one fare raised), only the fare data are written, and of the CSV only that
    // stop's line changes.
    RouteDoc::Route mended = r;
    // Index 5 is the sixth stop, so each sample needs at least six. The sum is an int and is
    // narrowed back to the qint16 that a column holds.
    const qint16 raised = qint16(mended.stops[5].row.nCol(2) + 10);
    RouteDoc::setColumn(mended, 5, 2, raised);
    const RouteDoc::SaveResult again = RouteDoc::save(mended);
    QVERIFY2(again.ok, qPrintable(again.error));
    // The order is part of the check: the .hy3 is written first, then the CSV. The tape and
    // readings must be missing from the list, as neither was touched.
    QCOMPARE(again.written, QStringList({files[0], files[1]}));
    const QList<QByteArray> was = before[1].split('\n');
    const QList<QByteArray> now = readAll(files[1]).split('\n');
    // Must come before the loop: it ends the test when the line counts differ, and the loop uses
    // one index for both lists.
    QCOMPARE(now.size(), was.size());
    int changed = 0;
    // Splitting at \n leaves any \r on its line, so a changed line ending would be counted too.
    for (qsizetype i = 0; i < was.size(); ++i)
        changed += was[i] != now[i] ? 1 : 0;
    QCOMPARE(changed, 1);
    const Hy3Csv::ParseResult csvNow = Hy3Csv::parseCsv(readAll(files[1]));
    QCOMPARE(csvNow.rows, mended.rows());
    QCOMPARE(readAll(files[0]), Hy3Csv::encodeHy3(csvNow.rows));
    QCOMPARE(readAll(files[2]), before[2]);
}

// Each row gives an edit, the whole CSV expected after it and the number of tape entries. In the
// CSV the values after the ticket number are columns 1, 2 and so on: fares by ticket in 1 to 6,
// and the 701 to 705 codes in column 7.
void tst_RouteDoc::edits_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("tapeEntries");

    // The new stop takes over the fares of the stop before it, and its ticket 3 gets a new column
    // copied from column 2. 終点 goes from 300,250,200,150 to 300,250,250,200,150. Column 7 is no
    // fare and does not shift, and the tape gains no entry from insertStop() alone.
    QTest::newRow("insert a stop in the middle: its own ticket, later ones move up")
        << Edit([](RouteDoc::Route &r) { RouteDoc::insertStop(r, 2, "新町"); })
        << header() + "駅前,1,0,0,0,0,0,0,701\n"
                      "本町,2,150,0,0,0,0,0,702\n"
                      "新町,3,150,0,0,0,0,0\n"
                      "中央,4,200,150,150,0,0,0,703\n"
                      "病院,5,250,200,200,150,0,0,704\n"
                      "終点,6,300,250,250,200,150,0,705\n"
        << 5;
    // The only row that ends with six entries. edits() relies on that number to pick its tape
    // checks.
    QTest::newRow("insert with its 次は entry") << Edit([](RouteDoc::Route &r) {
        RouteDoc::insertStop(r, 2, "新町");
        RouteDoc::addNextEntry(r, 2);
    })
                                                << header() + "駅前,1,0,0,0,0,0,0,701\n"
                                                              "本町,2,150,0,0,0,0,0,702\n"
                                                              "新町,3,150,0,0,0,0,0\n"
                                                              "中央,4,200,150,150,0,0,0,703\n"
                                                              "病院,5,250,200,200,150,0,0,704\n"
                                                              "終点,6,300,250,250,200,150,0,705\n"
                                                << 6;
    QTest::newRow("a stop renamed: its 次は entry says the new name")
        << Edit([](RouteDoc::Route &r) {
               RouteDoc::renameStop(r, 2, "中央通り");
               // The tape is checked between two renames, because the second one brings the route
               // back to FiveStops and leaves nothing of the first to see. Entry 3 shows that a
               // neighbouring announcement is not touched.
               QCOMPARE(r.tape[2].rec.strTapeText, QStringLiteral("次は、中央通りです。"));
               QCOMPARE(r.tape[3].rec.strTapeText, QStringLiteral("次は、病院です。"));
               RouteDoc::renameStop(r, 2, "中央");
           })
        << FiveStops << 5;
    // makeTape() gives six entries, with a longer greeting and a closing thanks. The lines after
    // the comparison turn that back into FiveTape, since edits() expects its exact bytes when
    // there are five entries.
    QTest::newRow("announcements made from nothing") << Edit([](RouteDoc::Route &r) {
        RouteDoc::makeTape(r);
        QCOMPARE(RouteDoc::encodeTape(r),
                 ApiLib::toSjis(QStringLiteral(
                     "毎度ご乗車ありがとうございます。このバスは、終点行きです。,0,0\r\n"
                     "次は、本町です。,1,1\r\n次は、中央です。,1,1\r\n次は、病院です。,1,1\r\n"
                     "次は、終点、終点です。,1,3\r\nご乗車ありがとうございました。,0,0\r\n")));
        r.tape.pop_back();
        r.tape.front().rec.strTapeText = QStringLiteral("毎度ご乗車ありがとうございます。");
        // The remembered bytes of an entry include its line ending, hence the + 2.
        r.tape.front().raw = FiveTape.left(FiveTape.indexOf("\r\n") + 2);
        for (std::size_t i = 1; i < r.tape.size(); ++i)
            r.tape[i].raw.clear();
    }) << FiveStops << 5;
    // With ticket 1 gone, each fare moves one column to the left: 終点 goes from 300,250,200,150 to
    // 250,200,150. The tape keeps its five entries.
    QTest::newRow("delete the first: its ticket and column go, comments stay")
        << Edit([](RouteDoc::Route &r) { RouteDoc::deleteStop(r, 0); })
        << header() + "本町,1,0,0,0,0,0,0,702\n"
                      "中央,2,150,0,0,0,0,0,703\n"
                      "病院,3,200,150,0,0,0,0,704\n"
                      "終点,4,250,200,150,0,0,0,705\n"
        << 5;
    // Tickets and fares belong to the place in the route, so 中央 takes ticket 2 and fare 150 there.
    // Its code 703 in column 7 goes with the name.
    QTest::newRow("move a stop down: names and codes swap, fares stay")
        << Edit([](RouteDoc::Route &r) { RouteDoc::moveStop(r, 1, 1); })
        << header() + "駅前,1,0,0,0,0,0,0,701\n"
                      "中央,2,150,0,0,0,0,0,703\n"
                      "本町,3,200,150,0,0,0,0,702\n"
                      "病院,4,250,200,150,0,0,0,704\n"
                      "終点,5,300,250,200,150,0,0,705\n"
        << 5;
    // Each cell holds row * 10 + column, so a misplaced value tells where it came from: 23 is row
    // 2, column 3. Tabs and CRLF separate the cells and rows.
    QString block;
    for (int r = 0; r < 10; ++r) {
        QStringList cells;
        for (int c = 0; c < 10; ++c)
            cells << QString::number(r * 10 + c);
        block += cells.join('\t') + "\r\n";
    }
    // The paste starts at stop 1, column 2, so block rows 0 to 3 land on stops 1 to 4 and the
    // other six are dropped. It covers columns 2 to 11 and so replaces the codes in column 7,
    // while the fares in column 1 stay.
    QTest::newRow("paste a 10 x 10 block: rows past the last stop left out")
        << Edit([block](RouteDoc::Route &r) { QVERIFY(RouteDoc::pasteBlock(r, 1, 2, block)); })
        << header() + "駅前,1,0,0,0,0,0,0,701\n"
                      "本町,2,150,0,1,2,3,4,5,6,7,8,9\n"
                      "中央,3,200,10,11,12,13,14,15,16,17,18,19\n"
                      "病院,4,250,20,21,22,23,24,25,26,27,28,29\n"
                      "終点,5,300,30,31,32,33,34,35,36,37,38,39\n"
        << 5;
    // The first row of the block is valid, yet it must not be applied either: a paste is taken
    // whole or not at all.
    QTest::newRow("a paste with a cell that is no number changes nothing")
        << Edit([](RouteDoc::Route &r) { QVERIFY(!RouteDoc::pasteBlock(r, 0, 1, "1\t2\nx\t3")); })
        << FiveStops << 5;
    // The first section costs 160 and each further one adds 40. From ticket 1 to 終点 there are four
    // sections: 160 + 3 * 40 = 280.
    QTest::newRow("fill by sections: 160 and 40 a section")
        << Edit([](RouteDoc::Route &r) { RouteDoc::fillBySections(r, 160, 40); })
        << header() + "駅前,1,0,0,0,0,0,0,701\n"
                      "本町,2,160,0,0,0,0,0,702\n"
                      "中央,3,200,160,0,0,0,0,703\n"
                      "病院,4,240,200,160,0,0,0,704\n"
                      "終点,5,280,240,200,160,0,0,705\n"
        << 5;
    // The arguments are first and last stop, then first and last column. Down, the 200 of stop 2
    // is copied to stops 3 and 4. Right, the 250 in column 2 of stop 4 is copied to columns 3 and
    // 4.
    QTest::newRow("fill down and right") << Edit([](RouteDoc::Route &r) {
        RouteDoc::fillDown(r, 2, 4, 1, 1);
        RouteDoc::fillRight(r, 4, 4, 2, 4);
    })
                                         << header() + "駅前,1,0,0,0,0,0,0,701\n"
                                                       "本町,2,150,0,0,0,0,0,702\n"
                                                       "中央,3,200,150,0,0,0,0,703\n"
                                                       "病院,4,200,200,150,0,0,0,704\n"
                                                       "終点,5,200,250,250,250,0,0,705\n"
                                         << 5;
    // Column 2 is kept for the merged ticket and the old column 3 is dropped. 終点 goes from
    // 300,250,200,150 to 300,250,150: the 200 is lost and the 150 moves from column 4 to 3.
    QTest::newRow("merge tickets 2 and 3: later tickets move down with their columns")
        << Edit([](RouteDoc::Route &r) { RouteDoc::mergeTickets(r, 2); })
        << header() + "駅前,1,0,0,0,0,0,0,701\n"
                      "本町,2,150,0,0,0,0,0,702\n"
                      "中央,2,200,150,0,0,0,0,703\n"
                      "病院,3,250,200,0,0,0,0,704\n"
                      "終点,4,300,250,150,0,0,0,705\n"
        << 5;
    // The comma in the name forces quotes around the field. Unlike renameStop(), setName() leaves
    // the announcement as it was, which the tape comparison in edits() confirms.
    QTest::newRow("a name edited: only its line is written anew")
        << Edit([](RouteDoc::Route &r) { RouteDoc::setName(r, 3, "市民病院, 東口"); })
        << header() + "駅前,1,0,0,0,0,0,0,701\n"
                      "本町,2,150,0,0,0,0,0,702\n"
                      "中央,3,200,150,0,0,0,0,703\n"
                      "\"市民病院, 東口\",4,250,200,150,0,0,0,704\n"
                      "終点,5,300,250,200,150,0,0,705\n"
        << 5;
}

// Applies one edit and checks it three times: as encoded in memory, as saved on disk, and as
// opened again.
void tst_RouteDoc::edits()
{
    QFETCH(Edit, edit);
    QFETCH(QByteArray, csv);
    QFETCH(int, tapeEntries);
    QTemporaryDir dir;
    writeRoute(dir.path(), FiveStops);
    // The route's ride data is no file of the editor's: a save leaves it as it is.
    writeAll(dir.path() + "/7-ride.csv", "the ride data\n");
    // Leading zeros do not count: "007" must find the files named 7, and the save below must write
    // to those same names.
    RouteDoc::OpenResult opened = RouteDoc::open(dir.path(), dir.path(), "007", false);
    QVERIFY2(opened.ok, qPrintable(opened.error));
    RouteDoc::Route r = opened.route;
    edit(r);
    // Compared as text so that a failure prints readable names. The saved file is compared as
    // bytes further down.
    QCOMPARE(QString::fromUtf8(RouteDoc::encodeCsv(r)), QString::fromUtf8(csv));
    QCOMPARE(int(r.tape.size()), tapeEntries);

    // Saved, the files are what the tools make of that CSV, and they open again as saved.
    const RouteDoc::SaveResult saved = RouteDoc::save(r);
    QVERIFY2(saved.ok, qPrintable(saved.error));
    QCOMPARE(readAll(dir.path() + "/7-ride.csv"), QByteArray("the ride data\n"));
    QCOMPARE(readAll(dir.path() + "/7.csv"), csv);
    // The .hy3 has to match an encoding of the expected CSV, so the two fare files cannot drift
    // apart after an edit.
    QCOMPARE(readAll(dir.path() + "/7.hy3"), Hy3Csv::encodeHy3(Hy3Csv::parseCsv(csv).rows));
    const QByteArray tape = readAll(dir.path() + "/7tp.csv");
    const mdlM_Tape::TapeFileContent content = mdlM_Tape::parseTapeFile(tape);
    QCOMPARE(content.error, mdlM_Tape::TapeReadError::None);
    QCOMPARE(int(content.entries.size()), tapeEntries);
    if (tapeEntries == 6) {
        QCOMPARE(content.entries[2].strTapeText, QStringLiteral("次は、新町です。"));
        // The greeting line takes 38 bytes with its CRLF, so a search from byte 40 finds the end
        // of the second line. The first two entries, ahead of the inserted one, must keep their
        // bytes.
        QVERIFY(tape.startsWith(FiveTape.left(FiveTape.indexOf("\r\n", 40) + 2)));
    } else {
        QCOMPARE(tape, FiveTape);
    }
    const RouteDoc::OpenResult again = RouteDoc::open(dir.path(), dir.path(), "7", false);
    QVERIFY(again.ok);
    QCOMPARE(again.route.rows(), r.rows());
}

// Each row names the file to spoil, the bytes to put there and a part of the message expected.
// Where a line number is given, it counts from 1.
void tst_RouteDoc::refusedFilesAreNotOpened_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    QByteArray cut = Hy3Csv::encodeHy3(Hy3Csv::parseCsv(FiveStops).rows);
    cut.chop(100);
    QTest::newRow("a .hy3 cut short") << "7.hy3" << cut << "7.hy3 を読めません";
    QTest::newRow("a .hy3 with a negative count")
        << "7.hy3" << QByteArray("\xff\xff", 2) << "7.hy3 を読めません";
    // 0x81 begins a two-byte Shift-JIS character, but 0x20 cannot be its second byte.
    QTest::newRow("a tape of bytes that are no Shift-JIS")
        << "7tp.csv" << QByteArray("\x81\x20\x81,1,1\r\n") << "7tp.csv を読めません: 1 行目";
    // The size is given because the text contains zero bytes, at which the constructor would
    // otherwise stop. The literal is in pieces because \xfe followed by a, or \0 followed by 1,
    // would be read as one longer escape.
    QTest::newRow("a tape in UTF-16") << "7tp.csv"
                                      << QByteArray("\xff\xfe"
                                                    "a\0,\0"
                                                    "1\0",
                                                    8)
                                      << "7tp.csv を読めません";
    QTest::newRow("a tape with an open quote")
        << "7tp.csv" << ApiLib::toSjis(QStringLiteral("次は,1,1\r\n\"次は,1,1\r\n"))
        << "7tp.csv を読めません: 2 行目";
}

// Starts from a good route and spoils a single file, so the refusal can only come from that file.
// The last check makes sure that a failed open() does not write over it.
void tst_RouteDoc::refusedFilesAreNotOpened()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    writeRoute(dir.path(), FiveStops);
    writeAll(dir.path() + "/" + file, bytes);
    const RouteDoc::OpenResult opened = RouteDoc::open(dir.path(), dir.path(), "7");
    QVERIFY(!opened.ok);
    QVERIFY2(opened.error.contains(reason), qPrintable(opened.error));
    QCOMPARE(readAll(dir.path() + "/" + file), bytes);
}

// Place, index and column say where the problem must be reported. The last value tells an error
// (true) from a warning (false).
void tst_RouteDoc::validation_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<int>("place");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("error");

    const int stop = int(RouteDoc::Place::Stop);
    const int fare = int(RouteDoc::Place::Fare);
    // For a name the column is the position of the character, counted from 1: 🚌 comes after two
    // others, so 3.
    QTest::newRow("a name Shift-JIS cannot hold: the character marked")
        << Edit([](RouteDoc::Route &r) { RouteDoc::setName(r, 1, QStringLiteral("本町🚌前")); })
        << stop << 1 << 3 << "Shift-JIS" << true;
    // A problem of the route as a whole has no stop to point at, hence index -1 and column 0.
    QTest::newRow("one stop only: the board would refuse it") << Edit([](RouteDoc::Route &r) {
        while (r.stopCount() > 1)
            RouteDoc::deleteStop(r, 1);
    }) << int(RouteDoc::Place::Route) << -1 << 0 << "停留所が1つだけです"
                                                              << true;
    // 病院 falls from 250 to 190 for ticket 1, below the 200 of 中央 just before it.
    QTest::newRow("a falling fare")
        << Edit([](RouteDoc::Route &r) { RouteDoc::setColumn(r, 3, 1, 190); }) << fare << 3 << 1
        << "運賃が前の停留所（200 円）より下がっています" << false;
    // 本町 is where ticket 2 is issued, so its column has a fare only from the next stop on.
    QTest::newRow("a fare where the ticket is not issued yet")
        << Edit([](RouteDoc::Route &r) { RouteDoc::setColumn(r, 1, 2, 100); }) << fare << 1 << 2
        << "整理券 2 はまだ発行されていません" << false;
    QTest::newRow("a fare over the digits")
        << Edit([](RouteDoc::Route &r) { RouteDoc::setColumn(r, 4, 1, 1200); }) << fare << 4 << 1
        << "1200 円は盤の桁数で表示できません（最大 999）" << false;
    QTest::newRow("an announcement Shift-JIS cannot hold") << Edit([](RouteDoc::Route &r) {
        RouteDoc::setTapeEntry(r, 2, {QStringLiteral("次は、🚌です。"), 1, 1});
    }) << int(RouteDoc::Place::Tape) << 2 << 0 << "Shift-JIS にない文字"
                                                           << true;
}

void tst_RouteDoc::validation()
{
    QFETCH(Edit, edit);
    QFETCH(int, place);
    QFETCH(int, index);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, error);
    QTemporaryDir dir;
    writeRoute(dir.path(), FiveStops);
    RouteDoc::OpenResult opened = RouteDoc::open(dir.path(), dir.path(), "7", false);
    QVERIFY(opened.ok);
    // The route has no problems before the edit, so what is found afterwards was caused by it.
    QVERIFY(RouteDoc::validate(opened.route).empty());
    edit(opened.route);
    const std::vector<RouteDoc::Problem> problems = RouteDoc::validate(opened.route);
    QStringList all;
    bool found = false;
    for (const RouteDoc::Problem &p : problems) {
        all << QStringLiteral("%1/%2/%3 %4")
                   .arg(int(p.place))
                   .arg(p.index)
                   .arg(p.column)
                   .arg(p.text);
        // The edit may raise other problems as well, so one full match is enough. The list
        // gathered above is shown if there is none.
        found = found || (int(p.place) == place && p.index == index && p.column == column &&
                          p.text.contains(text) && p.error == error);
    }
    QVERIFY2(found, qPrintable(all.join('\n')));
    // For a warning row this also demands that no error came along with it.
    QCOMPARE(RouteDoc::hasErrors(problems), error);
}

// First a changed reading alone, which must write readings.csv and nothing else, with the comment
// kept and the new line appended in CRLF. Then a route that has no files yet.
void tst_RouteDoc::savesOnlyWhatChanged()
{
    QTemporaryDir dir;
    writeRoute(dir.path(), FiveStops);
    writeAll(dir.path() + "/readings.csv", "# 読み\r\n本町,ホンマチ\r\n");
    RouteDoc::OpenResult opened = RouteDoc::open(dir.path(), dir.path(), "7", false);
    QVERIFY(opened.ok);
    QCOMPARE(opened.route.readingOf("本町"), QStringLiteral("ホンマチ"));
    RouteDoc::setReading(opened.route, "中央", "チュウオウ");
    const RouteDoc::SaveResult saved = RouteDoc::save(opened.route);
    QVERIFY(saved.ok);
    QCOMPARE(saved.written, QStringList{dir.path() + "/readings.csv"});
    QCOMPARE(readAll(dir.path() + "/readings.csv"),
             QByteArray("# 読み\r\n本町,ホンマチ\r\n中央,チュウオウ\r\n"));

    // A new route gets its CSV beside its .hy3, in the tool's form.
    RouteDoc::OpenResult fresh = RouteDoc::open(dir.path(), dir.path(), "8");
    // No files exist for route 8, and that is no failure: open() gives a route without stops,
    // ready to be filled.
    QVERIFY(fresh.ok);
    RouteDoc::insertStop(fresh.route, 0, "駅前");
    RouteDoc::insertStop(fresh.route, 1, "終点");
    RouteDoc::setColumn(fresh.route, 1, 1, 180);
    QVERIFY(RouteDoc::save(fresh.route).ok);
    const QByteArray csv = readAll(dir.path() + "/8.csv");
    QCOMPARE(csv, QByteArray("# 系統8\n# 停留所名,整理券番号,列1..列150 (運賃1..運賃6 が列1..列6)\n"
                             "駅前,1,0,0,0,0,0,0\n終点,2,180,0,0,0,0,0\n"));
    QCOMPARE(readAll(dir.path() + "/8.hy3"), Hy3Csv::encodeHy3(Hy3Csv::parseCsv(csv).rows));
}

// No window is needed, so the tests run under a plain QCoreApplication. The moc include has to
// follow the class, because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(tst_RouteDoc)
#include "tst_routedoc.moc"
