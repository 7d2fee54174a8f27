/*
 * Runs the feed importer on small made-up feeds and holds its warnings, errors, advice and output
 * files to exact expectations. Cases take one of two paths: importFiles() loads and builds inside
 * this process and hands back the result, while tool() starts the command line program and hands
 * back its exit code and streams. Table-driven tests fetch the columns that their _data slot
 * filled, by the same names. Feeds and output live in temporary folders, so the tests share no
 * state and need no order. Many expected messages quote line numbers, so they depend on the order
 * of lines in the feed's files.
 */
#include "FeedFixture.h"
#include "fare/Hy3Reader.h"
#include "import/GtfsFeed.h"
#include "import/GtfsImport.h"
#include "import/ImportWarnings.h"
#include "import/RouteFiles.h"
#include "import/StopNames.h"
#include "sound/TapeFile.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace FeedFixture;

// What an import says it did and what it writes when the feed is short of something: no
// fares, another agency, a headsign that says 行き, fares past a cell, thousands of
// warnings, a damaged optional file, a name Shift-JIS cannot hold, too many tickets.
class TestGtfsOutcome : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest pairs slots by name: a slot ending in _data fills the table, and the slot without the
    // suffix then runs once for each row. Renaming one of a pair alone breaks the link.
    void routesWithoutFares_data();
    void routesWithoutFares();
    void agencyOfTheRoute_data();
    void agencyOfTheRoute();
    void greetingSaysYukiOnce_data();
    void greetingSaysYukiOnce();
    void faresPastACell();
    void summaries_data();
    void summaries();
    void commandLineSummarises_data();
    void commandLineSummarises();
    void damagedOptionalFiles_data();
    void damagedOptionalFiles();
    void namesShiftJisCannotHold_data();
    void namesShiftJisCannotHold();
    void tooManyTicketsSaysWhatFits();
    void outMakesItsFolderAndAdvises_data();
    void outMakesItsFolderAndAdvises();
    void routeFilesTakenAndFree();
};

namespace {

// What one run of the command line program left behind.
struct Run
{
    // Stays -1 when the program did not start or did not finish in time, so a comparison with 0 or
    // 1 fails.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the importer as a user would and waits for it to end. Both streams are collected whole
// after the exit, so a test can look at them in either order.
Run tool(const QStringList &args)
{
    QProcess p;
    p.start(MIRASEL_GTFS, args);
    Run r;
    // False on a failed start as well as after 60 seconds. A process still running is killed when
    // p goes out of scope.
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitCode();
    // The messages hold Japanese text, so the bytes are decoded as UTF-8 before they are compared
    // with string literals.
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The result of both stages of an in-process import. If loading fails, build() is not called and
// result keeps its defaults, which is why the tests print loadError and result.error together.
struct Imported
{
    GtfsFeed::Feed feed;
    GtfsImport::Result result;
    QString loadError;
};

// Writes the files to a folder, loads them and builds the route. The options are taken by value so
// that missing ones can be filled in here. The folder is deleted on return, so a test sees only
// what Imported carries.
Imported importFiles(const Files &files, GtfsImport::Options o = {},
                     GtfsFeed::Damaged damaged = GtfsFeed::Damaged::Skip)
{
    QTemporaryDir dir;
    writeFolder(dir.path(), files);
    // A route is filled in only when neither a route nor a trip is chosen, so that a test can
    // select by trip alone.
    if (o.route.isEmpty() && o.trip.isEmpty())
        o.route = QStringLiteral("R1");
    if (o.keito.isEmpty())
        o.keito = QStringLiteral("12");
    Imported i;
    if (GtfsFeed::load(dir.path(), GtfsFeed::Part::All, i.feed, i.loadError, {}, damaged))
        i.result = GtfsImport::build(i.feed, o);
    return i;
}

// The warnings in English, one string each and not summarised, in the order the import raised
// them.
QStringList formatted(const GtfsImport::Result &r)
{
    QStringList w;
    for (const GtfsImport::Warning &x : r.warnings)
        w << x.format();
    return w;
}

// A file that cannot be opened reads as empty, so a missing output shows up as a failed comparison
// in the caller.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The changes column is a flat list of file name and new content in turn. An empty content is
// expected to count as a feed without that file. The two refusals differ in the reason they give:
// no fares in the feed, or no rule for this route.
void TestGtfsOutcome::routesWithoutFares_data()
{
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("says");

    QTest::newRow("a feed without fare files")
        << QStringList{"fare_attributes.txt", "", "fare_rules.txt", ""} << true
        << "mirasel-gtfs: no pair of stops of route R1 has a fare (the feed has no "
           "fare_attributes.txt); nothing is written (--no-fares imports the names and "
           "announcements with every fare 0)";
    // The fares exist here, but the one rule is for R9, so nothing applies to R1 and the import is
    // refused just as if there were no fares.
    QTest::newRow("rules for other routes only")
        << QStringList{"fare_rules.txt",
                       "fare_id,route_id,origin_id,destination_id\nF150,R9,Z1,Z2\n"}
        << true << "no pair of stops of route R1 has a fare (no rule of fare_rules.txt applies";
    // Takes the fare away from a single pair, Z2 to Z4. One gap is no reason to refuse: the import
    // goes on, warns about the pair and writes 0. The removed text has to match the fixture's line
    // exactly.
    QString some = QString::fromUtf8(baseFeed()["fare_rules.txt"]);
    some.remove("F200,R1,Z2,Z4,\n");
    QTest::newRow("some pairs without a fare keep the warning")
        << QStringList{"fare_rules.txt", some} << false
        << "fare_rules.txt: warning: no fare for 市役所前 (Z2) → 病院 (Z4); written as 0";
}

// Runs each feed against a folder that already holds route 12, then repeats the refused ones with
// --no-fares.
void TestGtfsOutcome::routesWithoutFares()
{
    QFETCH(QStringList, changes);
    QFETCH(bool, refused);
    QFETCH(QString, says);
    QTemporaryDir dir;
    const QString feed = dir.filePath("feed");
    const QString out = dir.filePath("out");
    QVERIFY(writeFolder(feed, with(baseFeed(), changes)));
    // An older route stands under the number: a refused import keeps it.
    QVERIFY(writeFolder(out, {{"12.hy3", "old"}}));
    const QStringList args{"import", feed, "--route", "R1", "--keito", "12", "--out", out};
    Run r = tool(args);
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
    QCOMPARE(r.exitCode, refused ? 1 : 0);
    // Five stops give four ticket numbers, because nobody boards at the last stop.
    if (!refused) {
        QVERIFY(r.out.contains("5 stops, 4 ticket numbers"));
        return;
    }
    // A refusal leaves the old bytes in place and adds no CSV or tape file beside them. A check
    // that came after the first write would fail here.
    QCOMPARE(readAll(out + "/12.hy3"), QByteArray("old"));
    QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{"12.hy3"});

    // Asked for, the names and announcements come with every fare 0, one ticket a boarding
    // stop (equal fares of nothing are no reason to merge), and the CSV says so.
    r = tool(args + QStringList{"--no-fares"});
    // The same folder and number are used again, so this run also shows that an accepted import
    // replaces the old 12.hy3.
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains("5 stops, 4 ticket numbers;"), qPrintable(r.out));
    // Zero fares were asked for, so the warning for each pair without a fare would only be noise.
    QVERIFY2(!r.err.contains("no fare for"), qPrintable(r.err));
    const DataIo::Hy3Data data = DataIo::readHy3(readAll(out + "/12.hy3"));
    QCOMPARE(data.rows.size(), std::size_t(5));
    // Six columns are read although there are four tickets; the two unused ones have to be 0 as
    // well.
    for (const DataIo::FareRow &row : data.rows)
        for (int k = 1; k <= 6; ++k)
            QCOMPARE(row.nCol(k), qint16(0));
    QVERIFY(readAll(out + "/12.csv").contains("# fares: none in the feed for this route"));
    // Six entries for five stops: entry 0 is the greeting.
    QCOMPARE(mdlM_Tape::parseTapeFile(readAll(out + "/12tp.csv")).entries.size(), 6);
}

// The agency comes from the route's agency_id. When the column is absent, or names an id that
// agency.txt lacks, the first agency listed is used instead of failing.
void TestGtfsOutcome::agencyOfTheRoute_data()
{
    QTest::addColumn<QString>("routes");
    QTest::addColumn<QString>("agency");

    QTest::newRow("the route's agency_id names the second agency")
        << "route_id,agency_id,route_short_name,route_long_name\nR1,A2,12,テスト線\n"
        << "富士急行グループ";
    QTest::newRow("no agency_id: the feed's first")
        << "route_id,route_short_name,route_long_name\nR1,12,テスト線\n"
        << "山梨交通グループ";
    QTest::newRow("an agency_id the feed does not list: the first")
        << "route_id,agency_id,route_short_name,route_long_name\nR1,A9,12,テスト線\n"
        << "山梨交通グループ";
}

// Both agencies are in each feed and only routes.txt changes, so the name in the CSV shows which
// one was picked.
void TestGtfsOutcome::agencyOfTheRoute()
{
    QFETCH(QString, routes);
    QFETCH(QString, agency);
    const Files files =
        with(baseFeed(), {"agency.txt",
                          "agency_id,agency_name,agency_url,agency_timezone\n"
                          "A1,山梨交通グループ,http://example.invalid/,Asia/Tokyo\n"
                          "A2,富士急行グループ,http://example.invalid/,Asia/Tokyo\n",
                          "routes.txt", routes});
    const Imported i = importFiles(files);
    QVERIFY2(i.result.ok, qPrintable(i.loadError + i.result.error));
    // The line breaks on both sides make this match the whole line, so a name with anything added
    // to it does not pass. On failure the first 300 bytes of the CSV are printed.
    QVERIFY2(i.result.csv.contains(("\n# agency: " + agency + "\n").toUtf8()),
             i.result.csv.left(300).constData());
}

// The greeting adds 行き itself, so an ending of that kind on the headsign has to come off first;
// otherwise 終点行き would be announced as 終点行き行き. With an empty headsign the last stop's name is
// used, and there a final 行 belongs to the name.
void TestGtfsOutcome::greetingSaysYukiOnce_data()
{
    QTest::addColumn<QString>("headsign");
    QTest::addColumn<QString>("lastStop");
    QTest::addColumn<QString>("greeting");

    // シュウテン is the reading of 終点 from the feed's translations.txt. Once its ending is gone, the
    // headsign is expected to be spoken by that reading.
    const QString said = "毎度ご乗車ありがとうございます。このバスは、シュウテン行きです。";
    QTest::newRow("a plain headsign") << "終点"
                                      << "終点" << said;
    QTest::newRow("行き") << "終点行き"
                          << "終点" << said;
    QTest::newRow("行") << "終点行"
                        << "終点" << said;
    QTest::newRow("ゆき") << "終点ゆき"
                          << "終点" << said;
    // The space has to go together with the ending, or the name left over would be 終点 with a space
    // behind it.
    QTest::newRow("行 after a full-width space") << "終点　行"
                                                 << "終点" << said;
    QTest::newRow("a stop whose name ends in 行 keeps it")
        << ""
        << "第四銀行"
        << "毎度ご乗車ありがとうございます。このバスは、第四銀行行きです。";
}

// Puts the headsign and the last stop's name into the feed and reads the greeting back from the
// tape file.
void TestGtfsOutcome::greetingSaysYukiOnce()
{
    QFETCH(QString, headsign);
    QFETCH(QString, lastStop);
    QFETCH(QString, greeting);
    Files f = baseFeed();
    // Both trips get the same headsign, because the options name only the route and the outcome
    // must not depend on which trip is taken.
    f["trips.txt"] = ("route_id,service_id,trip_id,trip_headsign,direction_id\nR1,S,T1," +
                      headsign + ",0\nR1,S,T2," + headsign + ",0\n")
                         .toUtf8();
    // Changes the name in the fifth stop's record only. For the rows that keep 終点 the text is
    // replaced by itself.
    f["stops.txt"].replace("P5,105,終点,", ("P5,105," + lastStop + ",").toUtf8());
    GtfsImport::Options o;
    o.speech = GtfsImport::Speech::Hybrid; // no Open JTalk given: a name with a reading is kana
    const Imported i = importFiles(f, o);
    QVERIFY2(i.result.ok, qPrintable(i.loadError + i.result.error));
    // Entry 0 of the tape is the greeting; the stops follow it.
    QCOMPARE(mdlM_Tape::parseTapeFile(i.result.tape).entries[0].strTapeText, greeting);
}

// A fare too large for a 16-bit cell is clamped, while the messages go on using the price in the
// feed.
void TestGtfsOutcome::faresPastACell()
{
    // 駅前 → 病院 costs 40,000 in the feed and 駅前 → 終点 300: the cell holds 32,767, the
    // warning says so, and the fall is told from the feed's own figure.
    QString r = QString::fromUtf8(baseFeed()["fare_rules.txt"]);
    // The pair gets a fare id of its own, so the price of F250 stays as it is for any other pair
    // that uses it.
    r.replace("F250,R1,Z1,Z4", "FX,R1,Z1,Z4");
    const Imported i = importFiles(
        with(baseFeed(), {"fare_rules.txt", r, "fare_attributes.txt",
                          "fare_id,price\nF150,150\nF200,200\nF250,250\nF300,300\nFX,40000\n"}));
    QVERIFY2(i.result.ok, qPrintable(i.loadError + i.result.error));
    const auto rows = DataIo::readHy3(i.result.hy3).rows;
    // Rows follow the stops and column 1 is the ticket of the first stop, so rows[3] is the fare
    // from 駅前 to 病院 and rows[4] the one to 終点.
    QCOMPARE(rows[3].nCol(1), qint16(32767));
    QCOMPARE(rows[4].nCol(1), qint16(300));
    const QStringList w = formatted(i.result);
    QVERIFY2(w.contains("fare_rules.txt:4: warning: fare 40000 for 駅前 (Z1) → 病院 (Z4) is more "
                        "than a fare cell holds; the cell is clamped to 32767"),
             qPrintable(w.join(u'\n')));
    QVERIFY2(w.contains("fare_rules.txt:5: warning: the fare falls from 40000 to 300 at 駅前 (Z1) "
                        "→ 終点 (Z5)"),
             qPrintable(w.join(u'\n')));
    // Comparing the clamped cells would report a fall from 32767 to 300 instead of from 40000.
    QVERIFY(!w.join(u'\n').contains("from 32767"));
    // A clamped fare gets the clamp warning alone and not a second warning about the same figure.
    QVERIFY(!w.join(u'\n').contains("fare 40000 for 駅前 (Z1) → 病院 (Z4) has more than"));
}

// How repeated warnings of one kind fold into a line. A single one keeps its file and line in
// front; from two kinds of grouped cases, three are named in full, and larger groups name the
// first three and give the total. Line numbers then move from the prefix to each item.
void TestGtfsOutcome::summaries_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<QStringList>("lines");

    using L = GtfsImport::Language;
    QTest::newRow("one of a kind keeps its own line")
        << 1 << int(L::English) << false
        << QStringList{"fare_rules.txt:2: warning: fare 501 for A → B1 overflows three digits "
                       "when 深夜料金 doubles it",
                       "stops.txt:9: warning: 長い名前の停留所です scrolls on the strip (10 "
                       "characters; 6 fit after 次は, 8 alone)"};
    QTest::newRow("three name all three")
        << 3 << int(L::English) << false
        << QStringList{"fare_rules.txt: warning: 3 fares overflow three digits when 深夜料金 "
                       "doubles them: A → B1 501 (line 2); A → B2 502 (line 3); A → B3 503 "
                       "(line 4)",
                       "stops.txt:9: warning: 長い名前の停留所です scrolls on the strip (10 "
                       "characters; 6 fit after 次は, 8 alone)"};
    QTest::newRow("many name the first three and the count")
        << 1729 << int(L::English) << false
        << QStringList{"fare_rules.txt: warning: 1729 fares overflow three digits when 深夜料金 "
                       "doubles them: A → B1 501 (line 2); A → B2 502 (line 3); A → B3 503 "
                       "(line 4); … (--verbose lists all 1729)",
                       "stops.txt:9: warning: 長い名前の停留所です scrolls on the strip (10 "
                       "characters; 6 fit after 次は, 8 alone)"};
    // Japanese counts what is left over: 5 warnings less the 3 named gives ほか 2 件. It gives no
    // hint about --verbose, which is an option of the command line.
    QTest::newRow("in Japanese for the dialog")
        << 5 << int(L::Japanese) << false
        << QStringList{"fare_rules.txt: 注意: 深夜料金（2 倍）で 3 桁を超える運賃 5 件: A → B1 "
                       "501（2 行目）、A → B2 502（3 行目）、A → B3 503（4 行目） ほか 2 件",
                       "stops.txt:9: 注意: 長い名前の停留所です は停名表示でスクロールします（10 "
                       "文字。「次は」のあとに 6 文字、単独で 8 文字まで）"};
}

// Builds the warnings by hand, without a feed, so the count can be large and the texts are known
// exactly.
void TestGtfsOutcome::summaries()
{
    QFETCH(int, count);
    QFETCH(int, language);
    QFETCH(bool, verbose);
    QFETCH(QStringList, lines);
    std::vector<GtfsImport::Warning> warnings;
    for (int k = 1; k <= count; ++k) {
        warnings.push_back({GtfsImport::WarningKind::Over499,
                            "fare_rules.txt",
                            k + 1,
                            {QString::number(500 + k), "A → B" + QString::number(k)}});
        // The other kind goes in straight after the first fare warning, so the fares are not all
        // next to each other. The summary has to gather them across the gap and list the kinds in
        // the order they first appear.
        if (k == 1)
            warnings.push_back({GtfsImport::WarningKind::Scrolls,
                                "stops.txt",
                                9,
                                {"長い名前の停留所です", "10", "6", "8"}});
    }
    QCOMPARE(GtfsImport::summarise(warnings, GtfsImport::Language(language), verbose), lines);
    // Verbose is every warning, one line each.
    QCOMPARE(GtfsImport::summarise(warnings, GtfsImport::Language(language), true).size(),
             qsizetype(warnings.size()));
}

// The same feed yields one line about 深夜料金 when summarised and ten with --verbose, one for each
// pair of stops.
void TestGtfsOutcome::commandLineSummarises_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<int>("over499Lines");

    QTest::newRow("summarised") << QStringList{} << 1;
    QTest::newRow("--verbose") << QStringList{"--verbose"} << 10;
}

// Checks that the command line prints its warnings through the summary unless told otherwise.
void TestGtfsOutcome::commandLineSummarises()
{
    QFETCH(QStringList, flags);
    QFETCH(int, over499Lines);
    // Every one of the ten pairs costs more than 499.
    QTemporaryDir dir;
    // Five stops make 5 × 4 / 2 = 10 pairs. Doubling 499 gives 998, which still has three digits,
    // while the lowest price here, 550, gives 1100.
    QVERIFY(
        writeFolder(dir.filePath("feed"),
                    with(baseFeed(), {"fare_attributes.txt",
                                      "fare_id,price\nF150,550\nF200,600\nF250,650\nF300,700\n"})));
    const Run r = tool(QStringList{"import", dir.filePath("feed"), "--route", "R1", "--keito", "12",
                                   "--out", dir.filePath("out")} +
                       flags);
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
    // Only standard error is counted. The advice printed on standard output can name 深夜料金 too and
    // must not add to the number.
    QCOMPARE(lines.filter("深夜料金").size(), over499Lines);
    if (over499Lines == 1)
        QVERIFY2(lines.contains("fare_rules.txt: warning: 10 fares overflow three digits when "
                                "深夜料金 doubles them: 駅前 (Z1) → 市役所前 (Z2) 550 (line 2); "
                                "駅前 (Z1) → 中央 (Z3) 600 (line 3); 駅前 (Z1) → 病院 (Z4) 650 "
                                "(line 4); … (--verbose lists all 10)"),
                 qPrintable(r.err));
}

void TestGtfsOutcome::damagedOptionalFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("warning");

    // A bare CR inside a record ends it there, as one real feed has it.
    QTest::newRow("translations.txt with a bare CR in a record")
        << "translations.txt"
        << QByteArray("trans_id,lang,translation\r\n駅前,ja-Hrkt,えきまえ\r\n市役所前,ja-Hrkt,"
                      "しやく\rしょまえ\r\n")
        << "translations.txt:4: warning: 1 fields where the header has 3; the file is skipped: "
           "the names are spoken without readings";
    QTest::newRow("translations.txt without its columns")
        << "translations.txt" << QByteArray("table_name,field_name\nstops,stop_name\n")
        << "translations.txt:1: warning: no column language; the file is skipped: the names are "
           "spoken without readings";
    QTest::newRow("routes_jp.txt with a quote never closed")
        << "routes_jp.txt" << QByteArray("route_id,origin_stop,destination_stop\nR1,駅前,\"遠く\n")
        << "routes_jp.txt:2: warning: field 3: the quote is never closed; the file is skipped: "
           "the greeting names the trip's headsign";
}

// Imports the same damaged feed twice: skipping the file, which has to succeed with a warning, and
// strictly, which has to fail.
void TestGtfsOutcome::damagedOptionalFiles()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, warning);
    Files f = baseFeed();
    f[file] = bytes;
    const Imported i = importFiles(f);
    // In skip mode the damage must not appear as a load error; it travels with the result as a
    // warning.
    QVERIFY2(i.loadError.isEmpty(), qPrintable(i.loadError));
    QVERIFY2(i.result.ok, qPrintable(i.result.error));
    QVERIFY2(formatted(i.result).contains(warning), qPrintable(formatted(i.result).join(u'\n')));
    // The dialog says it in Japanese.
    QStringList japanese;
    for (const GtfsImport::Warning &w : i.result.warnings)
        japanese << w.formatJa();
    QVERIFY2(japanese.filter("このファイルは壊れているので読み飛ばします").size() == 1,
             qPrintable(japanese.join(u'\n')));
    // Nothing of the damaged file is used: no readings at all, or the headsign.
    for (const GtfsImport::StopName &n : i.result.names)
        QVERIFY2(file != "translations.txt" || n.flags.contains("no reading"), qPrintable(n.name));
    // Without translations.txt, 終点 is spoken as it is written. Without routes_jp.txt the readings
    // still work, so the headsign becomes シュウテン, and 遠く from the damaged record must not be heard.
    QCOMPARE(
        mdlM_Tape::parseTapeFile(i.result.tape).entries[0].strTapeText,
        file == "translations.txt"
            ? QStringLiteral("毎度ご乗車ありがとうございます。このバスは、終点行きです。")
            : QStringLiteral("毎度ご乗車ありがとうございます。このバスは、シュウテン行きです。"));

    // Strict stops at it, with where.
    const Imported strict = importFiles(f, {}, GtfsFeed::Damaged::Stop);
    // The error starts with the file name and a colon, so the place of the damage comes first.
    QVERIFY(strict.loadError.startsWith(file + ":"));
    QTemporaryDir dir;
    QVERIFY(writeFolder(dir.filePath("feed"), f));
    const Run r = tool({"import", dir.filePath("feed"), "--route", "R1", "--keito", "12", "--out",
                        dir.filePath("out"), "--strict"});
    QCOMPARE(r.exitCode, 1);
    // With --strict the program prints the loader's message as it is, with no program name in
    // front.
    QVERIFY2(r.err.startsWith(strict.loadError), qPrintable(r.err));
}

// Characters that have a close equivalent become that one, such as 𝟐 to ２; the others become 〓. An
// empty flag means that nothing was replaced.
void TestGtfsOutcome::namesShiftJisCannotHold_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("strip");
    QTest::addColumn<QString>("flag");

    // 𠮷 takes two UTF-16 units but is one character, so a single 〓 has to stand for it, not two.
    QTest::newRow("a character outside the BMP") << "𠮷野家前"
                                                 << "〓野家前"
                                                 << "replaced 𠮷→〓";
    QTest::newRow("a mathematical digit") << "第𝟐公園"
                                          << "第２公園"
                                          << "replaced 𝟐→２";
    // The two dashes look alike but are different characters, U+301C and U+FF5E. The Windows form
    // of Shift-JIS maps its wave dash to the second.
    QTest::newRow("the wave dash") << "駅〜前"
                                   << "駅～前"
                                   << "replaced 〜→～";
    QTest::newRow("a Korean letter") << "한駅"
                                     << "〓駅"
                                     << "replaced 한→〓";
    QTest::newRow("a name Shift-JIS holds") << "髙島屋前"
                                            << "髙島屋前" << QString();
}

// Follows one renamed stop through the strip text, the fare data, the review and the warnings,
// which have to agree on the replacement.
void TestGtfsOutcome::namesShiftJisCannotHold()
{
    QFETCH(QString, name);
    QFETCH(QString, strip);
    QFETCH(QString, flag);
    Files f = baseFeed();
    // P3 is the third stop, hence index 2 in the names and in the rows below.
    f["stops.txt"].replace("P3,103,中央,", ("P3,103," + name + ",").toUtf8());
    const Imported i = importFiles(f);
    QVERIFY2(i.result.ok, qPrintable(i.loadError + i.result.error));
    const GtfsImport::StopName &n = i.result.names[2];
    QCOMPARE(n.strip, strip);
    QCOMPARE(DataIo::readHy3(i.result.hy3).rows[2].strChimei, strip);
    // With no replacement the filtered list joins to an empty string, which compares equal to the
    // null QString of the table.
    QCOMPARE(n.flags.filter("replaced").join(u';'), flag);
    // The review lists it.
    QCOMPARE(QString::fromUtf8(i.result.review).contains("replaced"), !flag.isEmpty());
    if (!flag.isEmpty())
        QVERIFY(QString::fromUtf8(i.result.review).contains(flag));
    // One warning for the name, or none when it fits.
    QCOMPARE(formatted(i.result).filter("Shift-JIS cannot hold").size(), flag.isEmpty() ? 0 : 1);
}

// A route with more tickets than a row holds is refused, and the message offers two ways out with
// their figures. Both are then tried.
void TestGtfsOutcome::tooManyTicketsSaysWhatFits()
{
    // 151 stops in pairs of equal fares: one ticket a boarding stop is 150, more than a row
    // holds; merged they are 75.
    Files f = baseFeed();
    QByteArray stops = "stop_id,stop_name,zone_id\n";
    QByteArray times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n";
    QByteArray r = "fare_id,route_id,origin_id,destination_id\n";
    QByteArray fares = "fare_id,price\n";
    for (int s = 1; s <= 151; ++s) {
        const QByteArray n = QByteArray::number(s);
        // (s + 1) / 2 puts two stops in each zone: 停1 and 停2 in Z1, 停149 and 停150 in Z75, and 停151
        // alone in Z76.
        stops += "Q" + n + ",停" + n + ",Z" + QByteArray::number((s + 1) / 2) + "\n";
        times += "T1,,,Q" + n + "," + n + "\n";
    }
    // Starting at d = o also gives a fare within one zone, which the two stops of a pair need
    // between them. The fare depends only on the distance d - o, so both stops of a zone have the
    // same fares and can share a ticket.
    for (int o = 1; o <= 76; ++o)
        for (int d = o; d <= 76; ++d)
            r += "F" + QByteArray::number(d - o) + ",R1,Z" + QByteArray::number(o) + ",Z" +
                 QByteArray::number(d) + "\n";
    // Distances run from 0 to 75, so prices go from 150 to 900 in steps of 10.
    for (int k = 0; k <= 75; ++k)
        fares += "F" + QByteArray::number(k) + "," + QByteArray::number(150 + 10 * k) + "\n";
    f["stops.txt"] = stops;
    f["stop_times.txt"] = times;
    f["trips.txt"] = "route_id,service_id,trip_id\nR1,S,T1\n";
    f["fare_rules.txt"] = r;
    f["fare_attributes.txt"] = fares;
    f.remove("translations.txt");
    QTemporaryDir dir;
    QVERIFY(writeFolder(dir.filePath("feed"), f));
    // The value of --merge-zones stands last on purpose: the retry below drops the last argument
    // and puts "on" in its place.
    const QStringList args{"import", dir.filePath("feed"), "--route",       "R1", "--keito", "12",
                           "--out",  dir.filePath("out"),  "--merge-zones", "off"};
    // 151 stops need 150 tickets, two more than the 148 that fit. A section of 149 stops needs
    // exactly 148, hence --to 149 in the message.
    const Run refused = tool(args);
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(
                 "mirasel-gtfs: 150 ticket numbers: a row holds at most 148 besides the stop "
                 "code and the step sound; --merge-zones on gives 75 ticket numbers; a section "
                 "--from 1 --to 149 holds 148"),
             qPrintable(refused.err));
    // Both ways out work as said.
    Run r1 = tool(args.mid(0, args.size() - 1) + QStringList{"on"});
    QCOMPARE(r1.exitCode, 0);
    QVERIFY2(r1.out.contains("151 stops, 75 ticket numbers (merged)"), qPrintable(r1.out));
    // Merging stays off here, so the shorter section alone has to bring the number down.
    r1 = tool(args + QStringList{"--from", "1", "--to", "149"});
    QCOMPARE(r1.exitCode, 0);
    QVERIFY2(r1.out.contains("149 stops, 148 ticket numbers"), qPrintable(r1.out));
}

// The settings advised after an import depend on the fares and the number of tickets. Each row
// lists text that has to appear and settings that must stay unmentioned because the route does not
// need them.
void TestGtfsOutcome::outMakesItsFolderAndAdvises_data()
{
    QTest::addColumn<QString>("prices");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    const QString folder = "to ride it: 設定... → 運賃データと放送用データ → 運賃データ(*.hy3)の"
                           "あるフォルダー and 放送用データ(*****Tp.csv)のあるフォルダー: ";
    // The highest fare is 300, and even doubled, 600 has three digits, so nothing is said about
    // digits. Four tickets bring no advice on columns either.
    QTest::newRow("four tickets of three-digit fares")
        << "fare_id,price\nF150,150\nF200,200\nF250,250\nF300,300\n"
        << QStringList{folder, "then 系統 12, 区間 1 on the keypad and リセット",
                       "設定... → パネルと整理券番号表示 → 整理券番号表示設定: 1,2,3... (ticket "
                       "numbers start at 1)"}
        << QStringList{"運賃の列数", "運賃の桁数"};
    // 1080 has four digits by itself, so the advice carries no condition.
    QTest::newRow("fares to 1,080 yen")
        << "fare_id,price\nF150,150\nF200,200\nF250,250\nF300,1080\n"
        << QStringList{"設定... → 表示盤 → 運賃の桁数: 4桁 (fares up to 1080 yen)"}
        << QStringList{"運賃の列数"};
    // 520 fits in three digits but doubled it is 1040, so four digits are advised only for when
    // 深夜料金 is used.
    QTest::newRow("fares that 深夜料金 doubles past three digits")
        << "fare_id,price\nF150,150\nF200,200\nF250,250\nF300,520\n"
        << QStringList{"設定... → 表示盤 → 運賃の桁数: 4桁 when 深夜料金 is used (fares up to "
                       "520 yen, doubled past three digits)"}
        << QStringList{"運賃の列数"};
}

// Checks the files and the advice for each price list, then imports a longer route to get the
// advice on columns.
void TestGtfsOutcome::outMakesItsFolderAndAdvises()
{
    QFETCH(QString, prices);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QTemporaryDir dir;
    QVERIFY(writeFolder(dir.filePath("feed"), with(baseFeed(), {"fare_attributes.txt", prices})));
    // Neither "new" nor "fare" exists yet, so the program has to make both levels.
    const QString out = dir.filePath("new/fare");
    // The number is given as 012 and the files are expected under 12, without the leading zero.
    const Run r = tool(QStringList{"import", dir.filePath("feed"), "--route", "R1", "--keito",
                                   "012", "--out", out});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(QFile::exists(out + "/12.hy3"));
    QVERIFY(QFile::exists(out + "/12tp.csv"));
    for (const QString &line : present)
        QVERIFY2(r.out.contains(line), qPrintable(line + "\n--\n" + r.out));
    for (const QString &word : absent)
        QVERIFY2(!r.out.contains(word), qPrintable(word + "\n--\n" + r.out));
    // The advice gives the full path, since the user has to find the folder again in the settings
    // dialog.
    QVERIFY(r.out.contains(QDir(out).absolutePath()));

    // Seven tickets ask for seven fare columns.
    QTemporaryDir seven;
    Files f = baseFeed();
    QByteArray stops = "stop_id,stop_name,zone_id\n", times = "trip_id,arrival_time,departure_time,"
                                                              "stop_id,stop_sequence\n";
    // Eight stops, each in a zone of its own, need seven tickets.
    for (int s = 1; s <= 8; ++s) {
        stops += "Q" + QByteArray::number(s) + ",停" + QByteArray::number(s) + ",Z" +
                 QByteArray::number(s) + "\n";
        times += "T1,,,Q" + QByteArray::number(s) + "," + QByteArray::number(s) + "\n";
    }
    f["stops.txt"] = stops;
    f["stop_times.txt"] = times;
    f["trips.txt"] = "route_id,service_id,trip_id\nR1,S,T1\n";
    // A rule with empty origin and destination applies to any pair, so the fare is 200 throughout.
    // Merging goes by equal fares, which is why it is turned off below to keep the seven tickets.
    f["fare_rules.txt"] = "fare_id,route_id,origin_id,destination_id\nF200,R1,,\n";
    QVERIFY(writeFolder(seven.filePath("feed"), f));
    const Run r7 = tool({"import", seven.filePath("feed"), "--route", "R1", "--keito", "7", "--out",
                         seven.filePath("out"), "--merge-zones", "off"});
    QCOMPARE(r7.exitCode, 0);
    QVERIFY2(r7.out.contains("設定... → 表示盤 → 運賃の列数（整理券番号の数）: 7"),
             qPrintable(r7.out));
}

// A route number counts as taken when its fare data, its CSV or its tape file exists, whichever of
// the two folders holds it.
void TestGtfsOutcome::routeFilesTakenAndFree()
{
    QTemporaryDir dir;
    const QString fare = dir.filePath("fare"), tape = dir.filePath("tape");
    QVERIFY(writeFolder(
        fare, {{"12.hy3", "x"}, {"13.csv", "# 系統 13: 本線 (route_id R1, pattern 1)\n"}}));
    // Numbers 12, 13 and 14 each have a different one of the three files, so the search from 12
    // ends at 15 only if it looks for each kind.
    QVERIFY(writeFolder(tape, {{"14tp.csv", "x"}}));
    QVERIFY(RouteFiles::taken(fare, tape, "12"));
    QVERIFY(RouteFiles::taken(fare, tape, "14"));
    QVERIFY(!RouteFiles::taken(fare, tape, "15"));
    // Any one of the files takes the number: the next free one skips all three.
    QCOMPARE(RouteFiles::nextFree(fare, tape, 12), QStringLiteral("15"));
    // At the top of the range nothing is left to offer, and the answer is an empty string instead
    // of a start again from low numbers.
    QCOMPARE(RouteFiles::nextFree(fare, tape, 99999), QString());
    // The description comes from the first line of the CSV without its comment sign, followed by
    // the files found.
    QCOMPARE(RouteFiles::describe(fare, tape, "13"),
             QStringLiteral("系統 13: 本線 (route_id R1, pattern 1)。13.csv"));
    // The single byte in 12.hy3 is not fare data. The file is still named, so the user learns what
    // holds the number.
    QCOMPARE(RouteFiles::describe(fare, tape, "12"), QStringLiteral("読めない運賃データ。12.hy3"));
}

// A test without windows needs only a QCoreApplication. The .moc file is included below because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestGtfsOutcome)
#include "tst_gtfsoutcome.moc"
