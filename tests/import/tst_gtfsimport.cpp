/*
 * Checks the import of a GTFS feed into a bus route's fare data, announcements, names and ride
 * data. A typical test starts from a feed held as a map of file names to text, changes a few
 * files, writes it to a temporary folder and passes it through GtfsFeed::load and
 * GtfsImport::build; GtfsImport::write or the command-line tool puts the result on disk. Fares are
 * compared with literals and, by checkEveryCell, with PlainFares, a second reading of the same
 * fare files. No test relies on what another left behind.
 */
#include "FeedFixture.h"
#include "Words.h"
#include "base/ApiLib.h"
#include "fare/FarePages.h"
#include "fare/Hy3Reader.h"
#include "fare/RouteNames.h"
#include "import/FeedArchive.h"
#include "import/GtfsCsv.h"
#include "import/GtfsFeed.h"
#include "import/GtfsImport.h"
#include "import/StopNames.h"
#include "ride/RideFile.h"
#include "sound/JTalkReading.h"
#include "sound/TapeFile.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstring>

#include <sys/resource.h>

#include <map>

using namespace Qt::StringLiterals;

using namespace FeedFixture;

namespace {

// A feed together with what was built from it. The pattern's route and the stops in result are
// indices into feed.routes and feed.stops, so the result cannot be read fully once the feed is
// gone.
struct Imported
{
    GtfsFeed::Feed feed;
    GtfsImport::Result result;
    // Set when the feed could not be loaded; build is not called then, which is why failure
    // messages often join loadError with result.error.
    QString loadError;
};

Imported importFeed(const QString &path, const GtfsImport::Options &options)
{
    Imported i;
    if (GtfsFeed::load(path, GtfsFeed::Part::All, i.feed, i.loadError))
        i.result = GtfsImport::build(i.feed, options);
    return i;
}

Imported importFiles(const Files &files, GtfsImport::Options options = {})
{
    // The folder is deleted when this function returns, so what comes back must not need the files
    // on disk.
    QTemporaryDir dir;
    writeFolder(dir.path(), files);
    // R1 is filled in only when neither a route nor a trip was chosen, so that a test selecting a
    // trip, such as T4, is not given a route as well. The default 系統 12 makes the output files
    // 12.csv, 12.hy3 and so on.
    if (options.route.isEmpty() && options.trip.isEmpty())
        options.route = QStringLiteral("R1");
    if (options.keito.isEmpty())
        options.keito = QStringLiteral("12");
    return importFeed(dir.path(), options);
}

// One warning to a line, so a test can split the text and look for a whole line, or search all of
// it for a part.
QString warningsOf(const GtfsImport::Result &r)
{
    QStringList w;
    for (const GtfsImport::Warning &x : r.warnings)
        w << x.format();
    return w.join(u'\n');
}

// Rows of fare cells written as "0,0|150,0|…", the first ticketCount columns of each row.
QString cellsOf(const std::vector<DataIo::FareRow> &rows, int ticketCount)
{
    QStringList out;
    for (const DataIo::FareRow &row : rows) {
        QStringList cells;
        for (int k = 1; k <= ticketCount; ++k)
            cells << QString::number(row.nCol(k));
        out << cells.join(u',');
    }
    return out.join(u'|');
}

// Every fare cell of the .hy3 against the plain reading of the feed's fare files: ticket
// k's first stop is the row where its number first appears; the cell at row j is the
// fare from that stop to stop j (0 before it), and a stop merged into the ticket has the
// same fares to every later stop.
void checkEveryCell(const PlainFares &plain, const GtfsFeed::Feed &feed,
                    const GtfsImport::Result &result)
{
    // A failed QVERIFY or QCOMPARE returns from this helper and not from the test that called it.
    // A caller with more to do has to ask QTest::currentTestFailed, as wholeFeedFromEnvironment
    // does in its loop.
    QVERIFY2(result.ok, qPrintable(result.error));
    const QString route = feed.routes[std::size_t(result.pattern.route)].id;
    const DataIo::Hy3Data data = DataIo::readHy3(result.hy3);
    QCOMPARE(data.status, DataIo::Hy3Status::Ok);
    QCOMPARE(data.rows.size(), result.stops.size());
    auto id = [&](std::size_t j) { return feed.stops[std::size_t(result.stops[j])].id; };
    // emplace keeps the first entry for a key, so each ticket number is tied to the row where it
    // first appears. Numbers 1,1,2,2,3,3,4,4 give the rows 0, 2, 4 and 6. A terminus that repeats
    // the last number adds none.
    std::map<int, std::size_t> firstRow;
    for (std::size_t j = 0; j < data.rows.size(); ++j)
        firstRow.emplace(data.rows[j].nSeiriNum, j);
    QCOMPARE(int(firstRow.size()), result.tickets);
    // The map is sorted by ticket number, so counting through it gives the fare column: the lowest
    // number has column 1, whether the numbering starts at 0 or 1.
    int k = 0;
    for (const auto &[number, first] : firstRow) {
        ++k;
        // The fare of the cell above in the same column, handed to the plain reading for pairs of
        // stops that have several prices. It starts again at 0 for each ticket and moves on only
        // past the ticket's first row.
        int before = 0;
        for (std::size_t j = 0; j < data.rows.size(); ++j) {
            int expected = 0;
            if (j > first) {
                expected = plain.fare(route, id(first), id(j), before);
                before = expected;
            }
            QVERIFY2(data.rows[j].nCol(k) == expected,
                     qPrintable(QStringLiteral("row %1 ticket %2: %3, the feed says %4")
                                    .arg(j + 1)
                                    .arg(number)
                                    .arg(data.rows[j].nCol(k))
                                    .arg(expected)));
        }
    }
}

void checkEveryCell(const Files &files, const Imported &i)
{
    checkEveryCell(PlainFares(files), i.feed, i.result);
}

} // namespace

// The slots that need Open JTalk skip themselves when it is not installed, except where the
// variable CI is set, and wholeFeedFromEnvironment runs only when it is given a feed. Others start
// the tool at MIRASEL_GTFS, a path the build has to define.
class TestGtfsImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fares_data();
    void fares();
    void tickets_data();
    void tickets();
    void numberingFollowsTheBoardsStyle_data();
    void numberingFollowsTheBoardsStyle();
    void warnings_data();
    void warnings();
    void names_data();
    void names();
    void readings_data();
    void readings();
    void englishNames_data();
    void englishNames();
    void speech_data();
    void speech();
    void openJTalkDecidesTheHybridForm();
    void voicedAsReadInTheSentence_data();
    void voicedAsReadInTheSentence();
    void kanjiVoicedRightElsewhere();
    void announcements();
    void rideData_data();
    void rideData();
    void malformedFeedsSayWhereAndWriteNothing_data();
    void malformedFeedsSayWhereAndWriteNothing();
    void zipAndTextForms_data();
    void zipAndTextForms();
    void damagedZips_data();
    void damagedZips();
    void readInPiecesAsWhole_data();
    void readInPiecesAsWhole();
    void patternsAndSections();
    void aPatternHeldBuildsAsItsRouteAndNumber();
    void progressAndCancel();
    void theToolKeepsOnlyTheRoutesRules();
    void aSignalStopsTheToolAndKeepsTheOldFiles_data();
    void aSignalStopsTheToolAndKeepsTheOldFiles();
    void boundedReading_data();
    void boundedReading();
    void memoryBudget_data();
    void memoryBudget();
    void controlCharactersLeaveEveryText_data();
    void controlCharactersLeaveEveryText();
    void commandLine();
    void realFeedExtract();
    void wholeFeedFromEnvironment();
};

// changes is a flat list of file name and new content in turn, laid over the base feed by with().
// cells is the expected table, one row for each stop and one column for each of the four tickets.
void TestGtfsImport::fares_data()
{
    QTest::addColumn<QStringList>("changes");
    // In the loop case the stops are P1, P2, P3, P2, P4. Column 1 reads 0, 150, 200, 250, 300: the
    // second visit to P2 takes the dearer of the two prices for Z1 to Z2. Column 4 belongs to that
    // second visit and has the one fare 250 to P4.
    QTest::addColumn<QString>("cells");

    // Row j, column k is the fare from stop k to stop j, so the cells at and above the ticket's
    // own stop are 0. The fourth row, 250,200,150,0, is 病院 as reached from the three stops before
    // it.
    const QString triangle = "0,0,0,0|150,0,0,0|200,150,0,0|250,200,150,0|300,250,200,150";
    QTest::newRow("a zone per pole, rules of the route") << QStringList{} << triangle;

    // The rules price zone Z3, while the bus stops at P3 in zone Z3b. P3x, a pole under the same
    // parent station ST3, is in Z3, so the price has to be found through the station and the table
    // stays the same.
    QTest::newRow("a rule names a sibling pole of the station")
        << QStringList{"stops.txt",
                       "stop_id,stop_code,stop_name,zone_id,parent_station,location_type\n"
                       "P1,101,駅前,Z1,,0\n"
                       "P2,102,市役所前,Z2,,0\n"
                       "ST3,,中央,,,1\n"
                       "P3,103,中央,Z3b,ST3,0\n"
                       "P3x,,中央,Z3,ST3,0\n"
                       "P4,104,病院,Z4,,0\n"
                       "P5,105,終点,Z5,,0\n"}
        << triangle;

    QString noRoute = QString::fromUtf8(baseFeed()["fare_rules.txt"]);
    noRoute.replace(",R1,", ",,");
    QTest::newRow("rules without a route") << QStringList{"fare_rules.txt", noRoute} << triangle;

    // A feed-wide 300 for Z1 to Z2 next to the route's own 150. The expected table still has 150,
    // so the rule that names the route wins.
    QString both = QString::fromUtf8(baseFeed()["fare_rules.txt"]);
    both += "F300,,Z1,Z2,\n";
    QTest::newRow("the route's rule before the feed-wide one")
        << QStringList{"fare_rules.txt", both} << triangle;

    // B is served twice: 駅前 → 市役所前 costs 150 the first time and 250 the second.
    QTest::newRow("a loop with two prices for one pair")
        << QStringList{"stop_times.txt",
                       "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n"
                       "T1,,,P1,1\nT1,,,P2,2\nT1,,,P3,3\nT1,,,P2,4\nT1,,,P4,5\n",
                       "trips.txt",
                       "route_id,service_id,trip_id,trip_headsign\nR1,S,T1,病院\n",
                       "fare_rules.txt",
                       "fare_id,route_id,origin_id,destination_id\n"
                       "F150,R1,Z1,Z2\nF250,R1,Z1,Z2\nF200,R1,Z1,Z3\nF300,R1,Z1,Z4\n"
                       "F150,R1,Z2,Z3\nF200,R1,Z2,Z2\nF250,R1,Z2,Z4\n"
                       "F150,R1,Z3,Z2\nF200,R1,Z3,Z4\n"}
        << "0,0,0,0|150,0,0,0|200,150,0,0|250,200,150,0|300,250,200,250";

    // A rule with neither origin nor destination prices all pairs alike. The boarding stop's own
    // cell stays 0.
    QTest::newRow("a flat fare of the route")
        << QStringList{"fare_rules.txt", "fare_id,route_id,origin_id,destination_id\nF200,R1,,\n"}
        << "0,0,0,0|200,0,0,0|200,200,0,0|200,200,200,0|200,200,200,200";

    // The price is written 180.0: a fraction of zero has to be accepted as whole yen.
    QTest::newRow("one fare for the whole feed, no rules")
        << QStringList{"fare_attributes.txt", "fare_id,price\nF180,180.0\n", "fare_rules.txt", ""}
        << "0,0,0,0|180,0,0,0|180,180,0,0|180,180,180,0|180,180,180,180";

    QString missing = QString::fromUtf8(baseFeed()["fare_rules.txt"]);
    missing.remove("F200,R1,Z2,Z4,\n");
    QTest::newRow("a pair without a fare is 0")
        << QStringList{"fare_rules.txt", missing}
        << "0,0,0,0|150,0,0,0|200,150,0,0|250,0,150,0|300,250,200,150";
}

// Compares the table twice: with the literal, which shows the case to a reader, and through
// checkEveryCell, which derives it anew from the same fare files. The literal guards against both
// readings being wrong in the same way.
void TestGtfsImport::fares()
{
    QFETCH(QStringList, changes);
    QFETCH(QString, cells);
    const Files files = with(baseFeed(), changes);
    const Imported i = importFiles(files);
    QVERIFY2(i.loadError.isEmpty(), qPrintable(i.loadError));
    QVERIFY2(i.result.ok, qPrintable(i.result.error));
    QCOMPARE(cellsOf(DataIo::readHy3(i.result.hy3).rows, 4), cells);
    checkEveryCell(files, i);
}

// Eight stops in four fare sections of two: boarding at either stop of a section costs
// the same to every later stop.
static Files sectionFeed(int noPickupAt)
{
    // Starts from the base feed and replaces its stops, times, trips and fares. A noPickupAt of 0
    // matches no stop, since the stops count from 1.
    Files f = baseFeed();
    QByteArray stops = "stop_id,stop_name,zone_id\n";
    QByteArray times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence,pickup_type\n";
    QByteArray rules = "fare_id,route_id,origin_id,destination_id\n";
    for (int s = 1; s <= 8; ++s) {
        stops += "Q" + QByteArray::number(s) + ",停留所" + QByteArray::number(s) + ",Z" +
                 QByteArray::number(s) + "\n";
        times += "T1,,,Q" + QByteArray::number(s) + "," + QByteArray::number(s * 10) + "," +
                 (s == noPickupAt ? "1" : "0") + "\n";
        // (s - 1) / 2 is the section of stop s in whole-number division: 0 for stops 1 and 2, 3
        // for 7 and 8. The price is 150 and 50 more for each section crossed, so Q1 and Q2 both
        // pay 200 to Q3 and 300 to Q8, which is what lets them share a ticket number.
        for (int d = s + 1; d <= 8; ++d)
            rules += "F" + QByteArray::number(150 + 50 * ((d - 1) / 2 - (s - 1) / 2)) + ",R1,Z" +
                     QByteArray::number(s) + ",Z" + QByteArray::number(d) + "\n";
    }
    f["stops.txt"] = stops;
    f["stop_times.txt"] = times;
    f["trips.txt"] = "route_id,service_id,trip_id\nR1,S,T1\n";
    f["fare_rules.txt"] = rules;
    f.remove("translations.txt");
    return f;
}

// numbers is the ticket number of each of the eight rows. tooMany says whether the warning about
// more than six tickets is due.
void TestGtfsImport::tickets_data()
{
    QTest::addColumn<int>("merge");
    QTest::addColumn<int>("numbering");
    QTest::addColumn<int>("noPickupAt");
    QTest::addColumn<int>("tickets");
    QTest::addColumn<QString>("numbers");
    QTest::addColumn<bool>("tooMany");

    using M = GtfsImport::Merge;
    using N = GtfsImport::Numbering;
    QTest::newRow("auto merges seven boarding stops into four")
        << int(M::Auto) << int(N::One) << 0 << 4 << "1,1,2,2,3,3,4,4" << false;
    // Seven of the eight stops can be boarded at; the terminus has no ticket of its own and
    // repeats the last number, 7.
    QTest::newRow("off keeps one per boarding stop")
        << int(M::Off) << int(N::One) << 0 << 7 << "1,2,3,4,5,6,7,7" << true;
    QTest::newRow("on merges") << int(M::On) << int(N::One) << 0 << 4 << "1,1,2,2,3,3,4,4" << false;
    QTest::newRow("numbering from 0")
        << int(M::Auto) << int(N::Zero) << 0 << 4 << "0,0,1,1,2,2,3,3" << false;
    QTest::newRow("numbering none, then 1")
        << int(M::Auto) << int(N::None) << 0 << 4 << "0,0,1,1,2,2,3,3" << false;
    // Stop 3 takes nobody on, so its row repeats ticket 2 and six numbers are left. That is the
    // most the board shows, so there is no warning although merging is off.
    QTest::newRow("a stop nobody boards at has no ticket of its own")
        << int(M::Off) << int(N::One) << 3 << 6 << "1,2,2,3,4,5,6,6" << false;
}

void TestGtfsImport::tickets()
{
    QFETCH(int, merge);
    QFETCH(int, numbering);
    QFETCH(int, noPickupAt);
    QFETCH(int, tickets);
    QFETCH(QString, numbers);
    QFETCH(bool, tooMany);
    const Files files = sectionFeed(noPickupAt);
    GtfsImport::Options o;
    o.merge = GtfsImport::Merge(merge);
    o.numbering = GtfsImport::Numbering(numbering);
    const Imported i = importFiles(files, o);
    QVERIFY2(i.result.ok, qPrintable(i.loadError + i.result.error));
    QCOMPARE(i.result.tickets, tickets);
    QStringList got;
    for (const DataIo::FareRow &row : DataIo::readHy3(i.result.hy3).rows)
        got << QString::number(row.nSeiriNum);
    QCOMPARE(got.join(u','), numbers);
    QCOMPARE(warningsOf(i.result).contains("ticket numbers: the board shows six"), tooMany);
    checkEveryCell(files, i);
    // The last two columns: the stop code (here the row, the feed has none) and the step
    // sound, 2 at the terminus.
    const auto rows = DataIo::readHy3(i.result.hy3).rows;
    QCOMPARE(rows[2].nCol(GtfsImport::StopCodeColumn), 3);
    QCOMPARE(rows[6].nCol(GtfsImport::StepSoundColumn), 1);
    QCOMPARE(rows[7].nCol(GtfsImport::StepSoundColumn), 2);
}

void TestGtfsImport::numberingFollowsTheBoardsStyle_data()
{
    QTest::addColumn<int>("style");
    for (int style = 0; style <= 11; ++style)
        QTest::newRow(qPrintable(QStringLiteral("style %1").arg(style))) << style;
}

void TestGtfsImport::numberingFollowsTheBoardsStyle()
{
    // Whatever the board's numbering style, the first ticket's number points the board at
    // column 1 (its fare) and the last ticket's at the last fare column.
    QFETCH(int, style);
    GtfsImport::Options o;
    // numberingFor chooses how to number tickets for a board style, and ticketColumn turns a
    // number back into a column for that style. The test holds the two together: a change to a
    // style has to be made in both.
    o.numbering = GtfsImport::numberingFor(style);
    const Imported i = importFiles(sectionFeed(0), o);
    QVERIFY2(i.result.ok, qPrintable(i.loadError + i.result.error));
    const auto rows = DataIo::readHy3(i.result.hy3).rows;
    QCOMPARE(DataIo::ticketColumn(rows.front().nSeiriNum, style), 1);
    // The last row is the terminus, which carries the last ticket's number, so its column must
    // equal the number of tickets.
    QCOMPARE(DataIo::ticketColumn(rows.back().nSeiriNum, style), i.result.tickets);
}

void TestGtfsImport::warnings_data()
{
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("warning");

    QString rules = QString::fromUtf8(baseFeed()["fare_rules.txt"]);
    // A missing rule has no line to name, so this warning gives the file alone.
    QTest::newRow("a missing fare")
        << QStringList{"fare_rules.txt", QString(rules).remove("F200,R1,Z2,Z4,\n")}
        << "fare_rules.txt: warning: no fare for 市役所前 (Z2) → 病院 (Z4); written as 0";
    QTest::newRow("two prices for one pair")
        << QStringList{"fare_rules.txt", rules + "F300,R1,Z1,Z3,\n"}
        << "fare_rules.txt:3: warning: 2 prices (200/300) for 駅前 (Z1) → 中央 (Z3); 200 taken";
    // The ride to Z4 now costs 150 while the shorter one to Z3 costs 200. A fare that falls as the
    // ride gets longer is written as it is, but warned about.
    QTest::newRow("a falling fare")
        << QStringList{"fare_rules.txt", QString(rules).replace("F250,R1,Z1,Z4", "F150,R1,Z1,Z4")}
        << "fare_rules.txt:4: warning: the fare falls from 200 to 150 at 駅前 (Z1) → 病院 (Z4)";
    QTest::newRow("a fare over 999")
        << QStringList{"fare_attributes.txt",
                       "fare_id,price\nF150,150\nF200,200\nF250,250\nF300,1200\n"}
        << "fare_rules.txt:5: warning: fare 1200 for 駅前 (Z1) → 終点 (Z5) has more than the "
           "board's three digits";
    // 500 fits three digits by itself but doubles to 1000, so 499 is the highest fare that stays
    // below this warning.
    QTest::newRow("a fare over 499")
        << QStringList{"fare_attributes.txt",
                       "fare_id,price\nF150,150\nF200,200\nF250,250\nF300,500\n"}
        << "fare_rules.txt:5: warning: fare 500 for 駅前 (Z1) → 終点 (Z5) overflows three digits "
           "when 深夜料金 doubles it";
    QTest::newRow("a scrolling name")
        << QStringList{"stops.txt", "stop_id,stop_name,zone_id\nP1,駅前,Z1\nP2,市役所前,Z2\n"
                                    "P3,中央ショッピングセンター,Z3\nP4,病院,Z4\nP5,終点,Z5\n"}
        << "stops.txt:4: warning: 中央ショッピングセンター scrolls on the strip (12 characters; 6 "
           "fit "
           "after 次は, 8 alone)";
    // The message quotes 80 characters of the name and an ellipsis, but gives the real length,
    // 5000.
    QTest::newRow("a name of 5,000 characters, cut to 80")
        << QStringList{"stops.txt", "stop_id,stop_name,zone_id\nP1,駅前,Z1\nP2,市役所前,Z2\n"
                                    "P3," +
                                        QString(5000, u'中') + ",Z3\nP4,病院,Z4\nP5,終点,Z5\n"}
        << "stops.txt:4: warning: " + QString(80, u'中') +
               "… scrolls on the strip (5000 characters; 6 fit after 次は, 8 alone)";
    QTest::newRow("a reading that is not kana")
        << QStringList{"translations.txt", "trans_id,lang,translation\n駅前,ja-Hrkt,えき.まえ\n"}
        << "translations.txt:2: warning: the reading \"えき.まえ\" of 駅前 is not kana (.); the "
           "name is spoken";
    // The empty warning is a mark for the test to take its own path: this case needs the
    // eight-stop feed and not a change to the base feed.
    QTest::newRow("more than six ticket numbers") << QStringList{} << QString();
    QTest::newRow("a route number of six digits")
        << QStringList{"routes.txt",
                       "route_id,route_short_name,route_long_name\nR1,104300,テスト線\n"}
        << "routes.txt: warning: route number 104300 is longer than five digits; it is imported "
           "as 系統 12";
}

void TestGtfsImport::warnings()
{
    QFETCH(QStringList, changes);
    QFETCH(QString, warning);
    if (warning.isEmpty()) {
        GtfsImport::Options o;
        o.merge = GtfsImport::Merge::Off;
        const Imported i = importFiles(sectionFeed(0), o);
        QVERIFY(warningsOf(i.result).contains(
            "warning: 7 ticket numbers: the board shows six; fares are in columns 1..7"));
        return;
    }
    const Imported i = importFiles(with(baseFeed(), changes));
    QVERIFY2(i.result.ok, qPrintable(i.loadError + i.result.error));
    const QString all = warningsOf(i.result);
    QVERIFY2(all.split(u'\n').contains(warning), qPrintable(all));
}

// strip is the form for the board: characters of one byte become their full-width forms. The
// half-width ｶ and its voiced mark ﾞ join into the one character ガ.
void TestGtfsImport::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dropParen");
    QTest::addColumn<QString>("strip");

    QTest::newRow("half-width letters and digits") << "JR前2丁目" << false << "ＪＲ前２丁目";
    QTest::newRow("half-width katakana, voiced") << "ｶﾞｯｺｳ前" << false << "ガッコウ前";
    QTest::newRow("a space") << "A 1" << false << "Ａ　１";
    QTest::newRow("ヶ stays") << "桜ヶ丘" << false << "桜ヶ丘";
    QTest::newRow("parentheses kept") << "市役所前（十和田）" << false << "市役所前（十和田）";
    QTest::newRow("parentheses dropped") << "市役所前（十和田）" << true << "市役所前";
    QTest::newRow("half-width parentheses dropped") << "市役所前(十和田)" << true << "市役所前";
    // Dropping the parentheses would leave nothing of this name, so it is kept whole even with the
    // option on.
    QTest::newRow("only parentheses stay") << "（臨時）" << true << "（臨時）";
}

// Puts the name in place of the second stop's, hence index 1 below. An even number of Shift-JIS
// bytes is needed for the strip to cut the name into whole characters.
void TestGtfsImport::names()
{
    QFETCH(QString, name);
    QFETCH(bool, dropParen);
    QFETCH(QString, strip);
    QString stops = QString::fromUtf8(baseFeed()["stops.txt"]);
    stops.replace("市役所前", name);
    GtfsImport::Options o;
    o.dropParen = dropParen;
    const Imported i = importFiles(with(baseFeed(), {"stops.txt", stops}), o);
    QVERIFY2(i.result.ok, qPrintable(i.loadError + i.result.error));
    QCOMPARE(i.result.names[1].strip, strip);
    // The strip reads whole 2-byte characters: the stored name is the full-width form.
    const auto rows = DataIo::readHy3(i.result.hy3).rows;
    QCOMPARE(rows[1].strChimei, strip);
    QCOMPARE(ApiLib::toSjis(strip).size() % 2, 0);
}

// translations.txt comes in two layouts: one keyed by trans_id and one with table_name, which
// finds a row by record_id or by field_value. reading is the katakana expected, or empty when the
// feed's reading is refused or absent, and flag is part of what the name is then marked with.
void TestGtfsImport::readings_data()
{
    QTest::addColumn<QString>("translations");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("flag");

    QTest::newRow("trans_id layout, hiragana")
        << "trans_id,lang,translation\n市役所前,ja,市役所前\n市役所前,ja-Hrkt,しやくしょまえ\n"
        << "シヤクショマエ"
        << "";
    QTest::newRow("table_name layout by record_id")
        << "table_name,field_name,language,translation,record_id,record_sub_id,field_value\n"
           "stops,stop_name,ja-Hrkt,シヤクショマエ,P2,,\n"
        << "シヤクショマエ"
        << "";
    // The language code is matched without regard to case, and the CR LF ends must not get into
    // the reading.
    QTest::newRow("table_name layout by field_value, ja-hrkt")
        << "table_name,field_name,language,translation,record_id,record_sub_id,field_value\r\n"
           "stops,stop_name,ja-hrkt,しやくしょまえ,,,市役所前\r\n"
           "stops,stop_name,en,City Hall,,,市役所前\r\n"
        << "シヤクショマエ"
        << "";
    QTest::newRow("a kanji left in")
        << "trans_id,lang,translation\n市役所前,ja-Hrkt,市やくしょまえ\n"
        << ""
        << "bad reading";
    // The dot is refused because the written name has none; the last case has it in both and is
    // accepted.
    QTest::newRow("a stray dot") << "trans_id,lang,translation\n市役所前,JA-HRKT,しやくしょ・まえ\n"
                                 << ""
                                 << "bad reading";
    QTest::newRow("no translations") << ""
                                     << ""
                                     << "no reading";
    // The name has the dot too: it separates the words in both.
    QTest::newRow("a middle dot the name has")
        << "trans_id,lang,translation\n市役所・前,ja-Hrkt,しやくしょ・まえ\n"
        << "シヤクショ・マエ"
        << "";
}

void TestGtfsImport::readings()
{
    QFETCH(QString, translations);
    QFETCH(QString, reading);
    QFETCH(QString, flag);
    // The table has no column for the stop's name, so the dotted name is recognised from the
    // translations and put into stops.txt to match.
    const bool dotted = translations.contains("市役所・前");
    QString stops = QString::fromUtf8(baseFeed()["stops.txt"]);
    if (dotted)
        stops.replace("市役所前", "市役所・前");
    const Imported i =
        importFiles(with(baseFeed(), {"translations.txt", translations, "stops.txt", stops}));
    QVERIFY2(i.result.ok, qPrintable(i.loadError + i.result.error));
    const GtfsImport::StopName &n = i.result.names[1];
    QCOMPARE(n.reading, reading);
    // Without a reading, the written name is what the voice gets.
    QCOMPARE(n.spoken, reading.isEmpty() ? QStringLiteral("市役所前") : reading);
    QCOMPARE(n.fromReading, !reading.isEmpty());
    if (!flag.isEmpty())
        QVERIFY2(n.flags.contains(flag), qPrintable(n.flags.join(u';')));
}

// names is empty when no names file is to be written, tape when no English tape is. A single stop
// without an English name is enough to withhold the tape, while the names file is still written
// with a gap.
void TestGtfsImport::englishNames_data()
{
    QTest::addColumn<QString>("translations");
    // The names file's lines after its comment and column lines ("" when none is written),
    // and the English tape's texts, joined by |.
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("tape");

    const QString jaRows = "駅前,ja-Hrkt,えきまえ\n";
    // en, en-US and EN all count as English. Center, North has a comma and so is quoted in the
    // names file but not on the tape.
    QTest::newRow("trans_id layout, every stop")
        << "trans_id,lang,translation\n" + jaRows +
               "駅前,en,Station\n市役所前,en,City Hall\n中央,en,\"Center, North\"\n"
               "病院,en-US,Hospital\n終点,EN,Terminal\n"
        << "destination,終点,Terminal\n1,駅前,Station\n2,市役所前,City Hall\n"
           "3,中央,\"Center, North\"\n4,病院,Hospital\n5,終点,Terminal\n"
        << "Thank you for riding with us. This bus is bound for Terminal.|The next stop is City "
           "Hall.|The next stop is Center, North.|The next stop is Hospital.|The next stop is "
           "Terminal, the last stop.|Thank you for riding with us.";
    // By stop_id first, the text second; a headsign's own English names the destination.
    QTest::newRow("table_name layout, by record_id and field_value, headsign")
        << "table_name,field_name,language,translation,record_id,record_sub_id,field_value\n"
           "stops,stop_name,en,Ekimae,P1,,\nstops,stop_name,en,City Hall,,,市役所前\n"
           "stops,stop_name,en,Wrong,,,駅前\nstops,stop_name,en,Chuo,P3,,\n"
           "stops,stop_name,en,Hospital,P4,,\nstops,stop_name,en,Shuten,P5,,\n"
           "trips,trip_headsign,en,For Shuten,T1,,\nagency,agency_name,en,Test Bus,A1,,\n"
        << "destination,終点,For Shuten\n1,駅前,Ekimae\n2,市役所前,City Hall\n3,中央,Chuo\n"
           "4,病院,Hospital\n5,終点,Shuten\n"
        << "Thank you for riding with us. This bus is bound for For Shuten.|The next stop is "
           "City Hall.|The next stop is Chuo.|The next stop is Hospital.|The next stop is "
           "Shuten, the last stop.|Thank you for riding with us.";
    // A stop without an English name: the names there are written, no English tape.
    QTest::newRow("one stop without")
        << "trans_id,lang,translation\n駅前,en,Station\n中央,en,Center\n終点,en,Terminal\n"
        << "destination,終点,Terminal\n1,駅前,Station\n2,市役所前,\n3,中央,Center\n4,病院,\n"
           "5,終点,Terminal\n"
        << "";
    QTest::newRow("no English") << "trans_id,lang,translation\n" + jaRows << ""
                                << "";
}

// Writes the import and reads both files back with RouteNames and mdlM_Tape, so a change of the
// written form has to suit those readers too. Each file is checked in both directions: it exists
// when text is expected and is absent otherwise.
void TestGtfsImport::englishNames()
{
    QFETCH(QString, translations);
    QFETCH(QString, names);
    QFETCH(QString, tape);
    const Imported i = importFiles(with(baseFeed(), {"translations.txt", translations}));
    QVERIFY2(i.result.ok, qPrintable(i.loadError + i.result.error));
    QTemporaryDir out;
    QString error;
    QVERIFY2(GtfsImport::write(i.result, out.path(), error), qPrintable(error));
    QFile namesFile(out.filePath("12-names.csv"));
    QCOMPARE(namesFile.exists(), !names.isEmpty());
    QFile tapeFile(out.filePath("12tp-en.csv"));
    QCOMPARE(tapeFile.exists(), !tape.isEmpty());
    if (!names.isEmpty()) {
        QVERIFY(namesFile.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(namesFile.readAll()).split(u'\n');
        QVERIFY(lines.value(0).startsWith("# "));
        QCOMPARE(lines.value(1), "row,name,english");
        QCOMPARE(lines.mid(2).join(u'\n'), names);
        // What was written reads back as the board will read it.
        const RouteNames::Names read = RouteNames::load(out.path(), "12");
        QCOMPARE(read.englishDestination + "\n",
                 names.section(u',', 2).section(u'\n', 0, 0) + "\n");
        QCOMPARE(read.englishOf("中央"), i.result.names[2].english);
    }
    if (!tape.isEmpty()) {
        // The English file reads as a tape of its own, an entry for each Japanese one.
        QVERIFY(tapeFile.open(QIODevice::ReadOnly));
        const QByteArray bytes = tapeFile.readAll();
        const mdlM_Tape::TapeFileContent en = mdlM_Tape::parseTapeFile(bytes);
        QCOMPARE(int(en.error), int(mdlM_Tape::TapeReadError::None));
        QStringList texts;
        for (const auto &entry : en.entries)
            texts << entry.strTapeText;
        QCOMPARE(texts.join(u'|'), tape);
        // As many entries as the Japanese tape has, so that one position stands for the same
        // announcement in both.
        QCOMPARE(qsizetype(en.entries.size()),
                 mdlM_Tape::parseTapeFile(i.result.tape).entries.size());
    }
}

// fromReadings counts the names said as their readings ask, not those spoken as kana: in hybrid
// form 駅前 and 病院 stay in kanji and count all the same, which makes 5.
void TestGtfsImport::speech_data()
{
    QTest::addColumn<int>("speech");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<int>("fromReadings");

    // The engine reads 駅前 and 病院 as the feed does, 中央 and 終点 otherwise.
    QTest::newRow("hybrid") << int(GtfsImport::Speech::Hybrid)
                            << "駅前|シヤクショマエ|チュウオウ|病院|シュウテン" << 5;
    QTest::newRow("kana") << int(GtfsImport::Speech::Kana)
                          << "エキマエ|シヤクショマエ|チュウオウ|ビョウイン|シュウテン" << 5;
    QTest::newRow("kanji") << int(GtfsImport::Speech::Kanji) << "駅前|市役所前|中央|病院|終点" << 0;
}

void TestGtfsImport::speech()
{
    QFETCH(int, speech);
    QFETCH(QString, spoken);
    QFETCH(int, fromReadings);
    GtfsImport::Options o;
    o.speech = GtfsImport::Speech(speech);
    // Plays the speech engine, with one entry for each text and in the same order. 市役所前 is not in
    // the table, so value() gives an empty reading; that does not agree with the feed's, and the
    // hybrid form falls back to the feed's kana.
    o.machineReadings = [](const QStringList &texts) {
        const QHash<QString, QString> engine = {{"駅前", "エキマエ"},
                                                {"中央", "ナカオウ"},
                                                {"病院", "ビョウイン"},
                                                {"終点", "オワリテン"}};
        QList<JTalkReading::VoicedWords> out;
        for (const QString &t : texts)
            out << JTalkReading::VoicedWords{{t, engine.value(t)}};
        return out;
    };
    const Imported i = importFiles(baseFeed(), o);
    QVERIFY2(i.result.ok, qPrintable(i.result.error));
    QStringList got;
    int count = 0;
    for (const GtfsImport::StopName &n : i.result.names) {
        got << n.spoken;
        count += n.fromReading ? 1 : 0;
    }
    QCOMPARE(got.join(u'|'), spoken);
    QCOMPARE(count, fromReadings);
}

void TestGtfsImport::openJTalkDecidesTheHybridForm()
{
    GtfsImport::Options o;
    // openJTalkReadings gives an empty function when the engine cannot be used. With CI set that
    // is a failure, so an incomplete installation there is not passed over as a skip; elsewhere
    // the test is skipped.
    o.machineReadings = GtfsImport::openJTalkReadings();
    if (!o.machineReadings) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("Open JTalk, its dictionary or its voice is not installed");
        QSKIP("Open JTalk is not installed here");
    }
    // 駅前 reads as the feed says; nobody reads 中央 as ナカオウ, so the reading is spoken.
    const Imported i =
        importFiles(with(baseFeed(), {"translations.txt", "trans_id,lang,translation\n"
                                                          "駅前,ja-Hrkt,えきまえ\n"
                                                          "中央,ja-Hrkt,なかおう\n"}),
                    o);
    QVERIFY2(i.result.ok, qPrintable(i.result.error));
    QCOMPARE(i.result.names[0].machine, QStringLiteral("エキマエ"));
    QCOMPARE(i.result.names[0].spoken, QStringLiteral("駅前"));
    QCOMPARE(i.result.names[2].spoken, QStringLiteral("ナカオウ"));
    QVERIFY(i.result.names[2].flags.contains("Open JTalk differs"));
}

void TestGtfsImport::voicedAsReadInTheSentence_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<bool>("adjusted");
    // Names the engine reads right alone and wrong in 次は、…です。 (and the other way).
    QTest::newRow("高見: タカミ alone, コウケン in the sentence")
        << u"高見"_s << u"タカミ"_s << u"タカミ"_s << false;
    QTest::newRow("千歳: センサイ in the sentence")
        << u"千歳"_s << u"チトセ"_s << u"チトセ"_s << false;
    QTest::newRow("新山: シンヤマ") << u"新山"_s << u"ニイヤマ"_s << u"ニイヤマ"_s << false;
    QTest::newRow("前山: サキヤマ") << u"前山"_s << u"マエヤマ"_s << u"マエヤマ"_s << false;
    QTest::newRow("越下: エツカ") << u"越下"_s << u"コシモ"_s << u"コシモ"_s << false;
    // Kana the engine voices otherwise than they read: the ヘ after ノ taken for a particle.
    QTest::newRow("ハチノヘ: ノ・ヘ voiced ノエ")
        << u"ハチノヘ"_s << u"ハチノヘ"_s << u"ハチノ　ヘ"_s << true;
    QTest::newRow("八戸: the kanji are voiced right")
        << u"八戸"_s << u"ハチノヘ"_s << u"八戸"_s << false;
    QTest::newRow("七戸: kanji ナナコ, kana シチノエ")
        << u"七戸"_s << u"シチノヘ"_s << u"シチノ　ヘ"_s << true;
    // The kanji voiced right stay, the kana go in for the rest: 案内所 is アンナイジョ.
    QTest::newRow("野辺地案内所: ノエジ as kana")
        << u"野辺地案内所"_s << u"ノヘジアンナイショ"_s << u"野辺地アンナイショ"_s << true;
    // Long vowels compare leniently: オードーリ is オオドオリ.
    QTest::newRow("大通り") << u"大通り"_s << u"オオドオリ"_s << u"大通り"_s << false;
    QTest::newRow("駅前") << u"駅前"_s << u"エキマエ"_s << u"駅前"_s << false;
}

// What the voice is given for a name, judged by what the engine says inside the sentence.
void TestGtfsImport::voicedAsReadInTheSentence()
{
    QFETCH(QString, name);
    QFETCH(QString, reading);
    QFETCH(QString, spoken);
    QFETCH(bool, adjusted);
    if (!JTalkReading::available()) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("Open JTalk, its dictionary or its voice is not installed");
        QSKIP("Open JTalk is not installed here");
    }
    const auto v = StopNames::voicings(
        {name}, {reading}, [](const QStringList &t) { return JTalkReading::nameWordsAsVoiced(t); });
    QCOMPARE(v.size(), size_t(1));
    QCOMPARE(v[0].spoken, spoken);
    QVERIFY2(v[0].asRead, qPrintable(v[0].voiced));
    QCOMPARE(v[0].adjusted, adjusted);
    // Asks the engine once more about the final form, without relying on the voiced text kept in
    // the result. sameSound compares the sound and not the spelling, so オードーリ passes for オオドオリ.
    QVERIFY(JTalkReading::sameSound(JTalkReading::namesAsVoiced({v[0].spoken}).value(0), reading));
}

// A reading whose kana are misvoiced takes the kanji of a word that another name of the
// feed voices as its reading says.
void TestGtfsImport::kanjiVoicedRightElsewhere()
{
    if (!JTalkReading::available()) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("Open JTalk, its dictionary or its voice is not installed");
        QSKIP("Open JTalk is not installed here");
    }
    // The second name is written 三日町 but read ハチノヘチュウシンガイ, so 八戸 does not occur in it. The kanji
    // in its expected form can only have come from the first name, whose 八戸 the engine voices
    // right.
    const auto v = StopNames::voicings(
        {u"八戸城下"_s, u"三日町"_s}, {u"ハチノヘジョウカ"_s, u"ハチノヘチュウシンガイ"_s},
        [](const QStringList &t) { return JTalkReading::nameWordsAsVoiced(t); });
    QCOMPARE(v.size(), size_t(2));
    QVERIFY2(v[0].asRead, qPrintable(v[0].voiced));
    QCOMPARE(v[1].spoken, u"八戸チュウシンガイ"_s);
    QVERIFY(v[1].asRead && v[1].adjusted);
}

void TestGtfsImport::announcements()
{
    GtfsImport::Options o;
    // A form set by hand for one name. It comes before the feed's reading and is marked edited in
    // the review.
    o.spoken.insert("病院", "ビョーイン");
    const Imported i = importFiles(
        with(baseFeed(), {"routes_jp.txt", "route_id,origin_stop,via_stop,destination_stop\n"
                                           "R1,駅前,,終点\n"}),
        o);
    QVERIFY2(i.result.ok, qPrintable(i.result.error));
    const QByteArray &tape = i.result.tape;
    // CR LF only, Shift-JIS throughout.
    QCOMPARE(tape.count("\r\n"), tape.count('\n'));
    // Decoding and encoding again must give the same bytes; a byte outside Shift-JIS would not
    // survive it.
    QCOMPARE(ApiLib::toSjis(ApiLib::fromSjis(tape)), tape);
    const mdlM_Tape::TapeFileContent c = mdlM_Tape::parseTapeFile(tape);
    QCOMPARE(c.error, mdlM_Tape::TapeReadError::None);
    QStringList lines;
    for (const mdlM_Tape::TapeRec &r : c.entries)
        lines << QStringLiteral("%1,%2,%3").arg(r.strTapeText).arg(r.nStep).arg(r.nSnd);
    // Each line is text, step and sound. The greeting and the closing thanks do not step; the four
    // stops after the first step by 1, and the terminus has sound 2. Five rows therefore give six
    // entries.
    QCOMPARE(lines,
             QStringList({"毎度ご乗車ありがとうございます。このバスは、シュウテン行きです。,0,0",
                          "次は、シヤクショマエです。,1,1", "次は、チュウオウです。,1,1",
                          "次は、ビョーインです。,1,1", "次は、終点、シュウテンです。,1,2",
                          "ご乗車ありがとうございました。,0,0"}));
    // One stepping entry for each row after the first: the tape walks the whole table.
    QCOMPARE(c.entries.size(), i.result.rows.size() + 1);
    // The review lists each name with its forms.
    const QList<QByteArray> review = i.result.review.split('\n');
    QCOMPARE(review[0], QByteArray("name,strip,reading,jtalk,spoken,voiced,flags"));
    QCOMPARE(QString::fromUtf8(review[4]),
             QStringLiteral("病院,病院,ビョウイン,,ビョーイン,,edited"));
}

namespace {

// The five poles 111.2 m apart due north, as stops.txt with positions.
QString positionedStops()
{
    QString s = QStringLiteral("stop_id,stop_code,stop_name,zone_id,parent_station,location_type,"
                               "stop_lat,stop_lon\n");
    const QStringList names{"駅前", "市役所前", "中央", "病院", "終点"};
    // %1 occurs three times in the pattern, so one arg fills the id, the code and the zone.
    // Latitudes run from 41.000 to 41.004 in steps of 0.001 degrees, so three decimals are enough
    // to write them.
    for (int i = 0; i < 5; ++i)
        s += QStringLiteral("P%1,10%1,%2,Z%1,,0,%3,141.0\n")
                 .arg(i + 1)
                 .arg(names[i])
                 .arg(41.0 + 0.001 * i, 0, 'f', 3);
    return s;
}

} // namespace

// The ride data an import writes beside the fare data: the stops with their positions and
// their distances along the route, and every trip's times.
void TestGtfsImport::rideData_data()
{
    QTest::addColumn<QStringList>("changes");
    // Stops 111.2 m apart round to 0 111 222 334 445. With shape_dist_traveled the feed's figures
    // give the proportions and the positions the scale: 0.15 out of 0.4 over 444.8 m is 166.8,
    // shown as 167. Along the bent shape the first leg is two sides of about 115 m, hence 230.
    QTest::addColumn<QString>("distances"); // metres, rounded, of each stop
    QTest::addColumn<QString>("firstTrip"); // arrival/departure of each stop
    QTest::addColumn<QString>("warning");   // the ride data's warnings, if any
    QTest::addColumn<int>("trips");
    const QString straight = "0 111 222 334 445";
    const QString t1 = "08:00:00/08:00:00 08:05:00/08:05:00 08:10:00/08:10:00 08:15:00/08:15:00 "
                       "08:20:00/08:20:00";
    QTest::newRow("straight lines between the stops")
        << QStringList{"stops.txt", positionedStops()} << straight << t1 << "" << 2;
    // shape_dist_traveled in kilometres, the third stop nearer the second: spaced as the feed
    // says, in the metres measured.
    QTest::newRow("shape_dist_traveled, in any unit")
        << QStringList{"stops.txt", positionedStops(), "stop_times.txt",
                       "trip_id,arrival_time,departure_time,stop_id,stop_sequence,pickup_type,"
                       "shape_dist_traveled\n"
                       "T1,08:00:00,08:00:00,P1,1,0,0\nT1,08:05:00,08:05:00,P2,2,0,0.1\n"
                       "T1,08:10:00,08:10:00,P3,3,0,0.15\nT1,08:15:00,08:15:00,P4,4,0,0.3\n"
                       "T1,08:20:00,08:20:00,P5,5,0,0.4\n"}
        << "0 111 167 334 445" << t1 << "" << 1;
    // The line bends 100 m east and back between the first two stops.
    QTest::newRow("measured along shapes.txt")
        << QStringList{"stops.txt",
                       positionedStops(),
                       "trips.txt",
                       "route_id,service_id,trip_id,trip_headsign,direction_id,shape_id\n"
                       "R1,S,T1,終点,0,SH\nR1,S,T2,終点,0,SH\n",
                       "shapes.txt",
                       "shape_id,shape_pt_lat,shape_pt_lon,shape_pt_sequence\n"
                       "SH,41.0,141.0,1\nSH,41.0005,141.0012,2\nSH,41.001,141.0,3\n"
                       "SH,41.004,141.0,4\n"}
        << "0 230 341 453 564" << t1 << "" << 2;
    // A stop that is no timepoint takes its times from its neighbours, by distance.
    QTest::newRow("a stop without times")
        << QStringList{"stops.txt", positionedStops(), "stop_times.txt",
                       "trip_id,arrival_time,departure_time,stop_id,stop_sequence,pickup_type\n"
                       "T1,08:00:00,08:00:00,P1,1,0\nT1,,,P2,2,0\nT1,,,P3,3,0\n"
                       "T1,08:15:00,08:15:00,P4,4,0\nT1,24:20:00,24:21:00,P5,5,0\n"}
        << straight
        << "08:00:00/08:00:00 08:05:00/08:05:00 08:10:00/08:10:00 08:15:00/08:15:00 "
           "24:20:00/24:21:00"
        << "" << 1;
    // Distances are all 0 and the import warns, but the two trips are kept, because a timetable
    // needs no positions.
    QTest::newRow("no positions: by timetable only")
        << QStringList{} << "0 0 0 0 0" << t1
        << "運行データ: 位置のない停留所があるので、GPS では走れません（時刻表では走れます）" << 2;
    // Empty distances and firstTrip tell the test that no ride file is expected. The three
    // warnings are joined with | in the order they are given.
    QTest::newRow("no times: no ride data")
        << QStringList{"stop_times.txt",
                       "trip_id,stop_id,stop_sequence,pickup_type\nT1,P1,1,0\nT1,P2,2,0\n"
                       "T1,P3,3,0\nT1,P4,4,0\nT1,P5,5,0\n",
                       "trips.txt",
                       "route_id,service_id,trip_id,trip_headsign,direction_id\nR1,S,T1,終点,0\n"}
        << ""
        << ""
        << "運行データ: 位置のない停留所があるので、GPS では走れません（時刻表では走れます）|"
           "運行データ: 時刻の使えない便 1 本は入れません|"
           "運行データ: 時刻のある便がないので、運行データは作りません"
        << 0;
}

void TestGtfsImport::rideData()
{
    QFETCH(QStringList, changes);
    QFETCH(QString, distances);
    QFETCH(QString, firstTrip);
    QFETCH(QString, warning);
    QFETCH(int, trips);
    const Imported i = importFiles(with(baseFeed(), changes));
    QVERIFY2(i.result.ok, qPrintable(i.result.error));
    // Keeps the warnings about ride data and cuts off what precedes their text. The whole list is
    // compared, so a warning that appears where none is expected fails as well.
    QStringList warned;
    for (const GtfsImport::Warning &w : i.result.warnings)
        if (w.kind == GtfsImport::WarningKind::RideData)
            warned << w.formatJa().section(QStringLiteral("注意: "), 1, -1);
    QCOMPARE(warned.join(u'|'), warning);
    // Written with the route's other files, as one set, over an older import's ride file:
    // without ride data now, the old one goes, as its stops need not be this route's.
    QTemporaryDir out;
    const QString ridePath = RideFile::filePath(out.path(), QStringLiteral("12"));
    {
        QFile old(ridePath);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older import's ride data\n");
    }
    QString error;
    QVERIFY2(GtfsImport::write(i.result, out.path(), error), qPrintable(error));
    // Without ride data the import is still a success: the fare file is there and the ride file is
    // not.
    if (distances.isEmpty()) {
        QVERIFY(i.result.ride.isEmpty());
        QVERIFY(!QFileInfo::exists(ridePath));
        QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("12.hy3"))));
        return;
    }
    QVERIFY(RideFile::read(ridePath).ok);
    const RideFile::ReadResult r = RideFile::parse(i.result.ride, QStringLiteral("12-ride.csv"));
    QVERIFY2(r.ok, qPrintable(r.error));
    QStringList got;
    for (const RideFile::Stop &stop : r.data.stops)
        got << QString::number(qRound(stop.distM));
    QCOMPARE(got.join(u' '), distances);
    // The approach says the name as the tape's 次は does.
    QCOMPARE(r.data.stops[1].approach, QStringLiteral("まもなく、シヤクショマエです。"));
    QCOMPARE(r.data.stops[1].name, QStringLiteral("市役所前"));
    QStringList times;
    // The first trip is compared in full, the others by their number. Hours may pass 24, as GTFS
    // counts a trip after midnight on the service day it began.
    const RideFile::Trip &t = r.data.trips.front();
    QCOMPARE(t.id, QStringLiteral("T1"));
    QCOMPARE(t.service, QStringLiteral("S"));
    for (std::size_t k = 0; k < t.arrival.size(); ++k)
        times << RideFile::formatTime(t.arrival[k]) + u'/' + RideFile::formatTime(t.departure[k]);
    QCOMPARE(times.join(u' '), firstTrip);
    QCOMPARE(int(r.data.trips.size()), trips);
}

void TestGtfsImport::malformedFeedsSayWhereAndWriteNothing_data()
{
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("error");

    QTest::newRow("a quote never closed")
        << QStringList{"stops.txt", "stop_id,stop_name,zone_id\nP1,駅前,Z1\nP2,\"市役所前,Z2\n"}
        << "stops.txt:3: field 2: the quote is never closed";
    QTest::newRow("text after a closing quote")
        << QStringList{"stops.txt", "stop_id,stop_name,zone_id\nP1,\"駅\"前,Z1\n"}
        << "stops.txt:2: field 2: text after the closing quote";
    QTest::newRow("a missing column") << QStringList{"stop_times.txt", "trip_id,stop_id\nT1,P1\n"}
                                      << "stop_times.txt:1: no column stop_sequence";
    QTest::newRow("a missing field")
        << QStringList{"stops.txt", "stop_id,stop_name,zone_id\nP1,駅前,Z1\nP2,市役所前\n"}
        << "stops.txt:3: 2 fields where the header has 3";
    QTest::newRow("a sequence that is no number")
        << QStringList{"stop_times.txt", "trip_id,stop_id,stop_sequence\nT1,P1,1\nT1,P2,x\n"}
        << "stop_times.txt:3: stop_sequence \"x\" is not a whole number";
    QTest::newRow("a price that is no number")
        << QStringList{"fare_attributes.txt", "fare_id,price\nF150,abc\n"}
        << "fare_attributes.txt:2: price \"abc\" is not a whole number of yen";
    QTest::newRow("a pickup type out of range")
        << QStringList{"stop_times.txt", "trip_id,stop_id,stop_sequence,pickup_type\nT1,P1,1,7\n"}
        << "stop_times.txt:2: pickup_type \"7\" is not 0..3";
    QTest::newRow("a stop that is not there")
        << QStringList{"stop_times.txt", "trip_id,stop_id,stop_sequence\nT1,P9,1\n"}
        << "stop_times.txt:2: stop_id P9 is not in stops.txt";
    QTest::newRow("a fare that is not there")
        << QStringList{"fare_rules.txt",
                       "fare_id,route_id,origin_id,destination_id\nF999,R1,Z1,Z2\n"}
        << "fare_rules.txt:2: fare_id F999 is not in fare_attributes.txt";
    QTest::newRow("no stops.txt") << QStringList{"stops.txt", ""} << "the feed has no stops.txt";
    // Names the fare data cannot hold are the feed's fault, told at the feed's line.
    const QString stops = "stop_id,stop_name,zone_id\nP1,駅前,Z1\nP2,%1,Z2\nP3,中央,Z3\n"
                          "P4,病院,Z4\nP5,終点,Z5\n";
    // 40,000 letters are below the reader's limit of 65,536 bytes for a field, but in full width
    // they take two bytes each, 80,000, more than a name's 65,535. The next case, 70,000, already
    // fails in the reader.
    QTest::newRow("a name of more than 65,535 Shift-JIS bytes")
        << QStringList{"stops.txt", stops.arg(QString(40000, u'a'))}
        << "stops.txt:3: stop name: longer than 65535 bytes";
    QTest::newRow("a name of more than 64 KiB")
        << QStringList{"stops.txt", stops.arg(QString(70000, u'a'))}
        << "stops.txt:3: field 2 is longer than 65536 bytes";
}

// Goes through the tool, so the exit code, the message on standard error and the untouched output
// folder are checked as a user meets them.
void TestGtfsImport::malformedFeedsSayWhereAndWriteNothing()
{
    QFETCH(QStringList, changes);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString feed = dir.filePath("feed");
    QVERIFY(writeFolder(feed, with(baseFeed(), changes)));
    QVERIFY(QDir().mkpath(dir.filePath("out")));
    QProcess tool;
    tool.start(MIRASEL_GTFS,
               {"import", feed, "--route", "R1", "--keito", "12", "--out", dir.filePath("out")});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 1);
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    QVERIFY2(err.contains(error), qPrintable(err));
    QVERIFY(QDir(dir.filePath("out")).isEmpty());
}

void TestGtfsImport::zipAndTextForms_data()
{
    QTest::addColumn<int>("form");
    QTest::newRow("zip, deflated") << 0;
    QTest::newRow("zip, stored, in a folder inside") << 1;
    QTest::newRow("byte-order marks and CR LF") << 2;
}

// The same feed in other wrappings must give the same fare and announcement bytes as the plain
// folder. A change that depends on file order, line ends or the zip's inner folder would show
// here.
void TestGtfsImport::zipAndTextForms()
{
    QFETCH(int, form);
    const Files files = baseFeed();
    GtfsImport::Options o;
    o.route = "R1";
    o.keito = "12";
    const Imported plain = importFiles(files, o);
    QVERIFY(plain.result.ok);

    QTemporaryDir dir;
    QString path;
    if (form == 2) {
        Files crlf;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            crlf[it.key()] = "\xEF\xBB\xBF" + QByteArray(it.value()).replace("\n", "\r\n");
        path = dir.filePath("feed");
        QVERIFY(writeFolder(path, crlf));
    } else {
        path = dir.filePath("feed.zip");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(zip(files, form == 1 ? QStringLiteral("gtfs") : QString(), form == 0));
    }
    const Imported i = importFeed(path, o);
    QVERIFY2(i.result.ok, qPrintable(i.loadError + i.result.error));
    QCOMPARE(i.result.hy3, plain.result.hy3);
    QCOMPARE(i.result.tape, plain.result.tape);
}

void TestGtfsImport::damagedZips_data()
{
    QTest::addColumn<int>("damage");
    QTest::addColumn<QString>("error");
    QTest::newRow("a flipped byte in the data") << 0 << "checksum does not match";
    QTest::newRow("cut off") << 1 << "not a folder or a zip file";
    QTest::newRow("a size larger than the archive") << 2 << "outside the archive";
}

// The damage is done to a zip with one stored file, so the positions below can be worked out. open
// and read are tried in turn, since some damage shows in the directory and some when the file is
// read; one of the two has to fail with the reason.
void TestGtfsImport::damagedZips()
{
    QFETCH(int, damage);
    QFETCH(QString, error);
    Files one;
    one["stops.txt"] = baseFeed()["stops.txt"];
    QByteArray z = zip(one, "", false);
    // A zip's local header takes 30 bytes and the name stops.txt 9, so without an extra field the
    // data starts at byte 39 and byte 40 lies in it. Cutting 30 bytes from the end removes the
    // 22-byte end record by which a zip is recognised.
    if (damage == 0)
        z[40] = char(z[40] ^ 1);
    else if (damage == 1)
        z.chop(30);
    else {
        // The central entry's compressed and full sizes (stored: equal) made huge.
        const qsizetype central = z.indexOf("PK\x01\x02");
        // In a central entry the compressed size is at byte 20 and the full size at byte 24, four
        // bytes each and the lowest first. FF FF FF 01 makes each 33,554,431.
        for (int k = 0; k < 8; ++k)
            z[central + 20 + k] = k % 4 == 3 ? '\x01' : '\xFF';
    }
    QTemporaryDir dir;
    QFile f(dir.filePath("feed.zip"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(z);
    f.close();
    FeedArchive archive;
    QString why;
    QByteArray bytes;
    const bool read = archive.open(f.fileName(), why) && archive.read("stops.txt", bytes, why);
    QVERIFY(!read);
    QVERIFY2(why.contains(error), qPrintable(why));
}

namespace {

// The base feed with a short working on weekends only and a trip of the other direction
// (with its fares): three patterns of R1.
Files threePatterns()
{
    Files f = baseFeed();
    // T3 runs from 駅前 to 中央 under service W; T4 goes back from 中央 to 駅前 in direction 1. With the
    // base feed's full-length trips that makes three different stop lists.
    f["trips.txt"] += "R1,W,T3,中央,0\nR1,S,T4,駅前,1\n";
    // The way back needs prices of its own, since a rule holds from origin to destination and not
    // the other way.
    f["fare_rules.txt"] += "F150,R1,Z3,Z2,\nF200,R1,Z3,Z1,\nF150,R1,Z2,Z1,\n";
    // The day columns run from Monday to Sunday, so the last two set the weekend.
    f["calendar.txt"] += "W,0,0,0,0,0,1,1,20240101,20251231\n";
    f["stop_times.txt"] += "T3,,,P1,1,0\nT3,,,P2,2,0\nT3,,,P3,3,0\n"
                           "T4,,,P3,1,0\nT4,,,P2,2,0\nT4,,,P1,3,0\n";
    return f;
}

} // namespace

void TestGtfsImport::patternsAndSections()
{
    const Files f = threePatterns();
    QTemporaryDir dir;
    QVERIFY(writeFolder(dir.path(), f));
    GtfsFeed::Feed feed;
    QString error;
    QVERIFY(GtfsFeed::load(dir.path(), GtfsFeed::Part::Patterns, feed, error));
    QStringList lines;
    for (const GtfsImport::Pattern &p : GtfsImport::patterns(feed))
        lines << GtfsImport::describe(feed, p);
    // Patterns are numbered from 1 within the route. Trips that share their stops become one
    // pattern, here the first with 2 trips.
    QCOMPARE(lines, QStringList({"R1\t1\tdir 0\t駅前 → 終点\t5 stops\t2 trips\tテスト線",
                                 "R1\t2\tdir 0\t駅前 → 中央\t3 stops\t1 trips\tテスト線",
                                 "R1\t3\tdir 1\t中央 → 駅前\t3 stops\t1 trips\tテスト線"}));
    // On a Saturday only the weekend working runs.
    const auto saturday = GtfsImport::patterns(feed, 20240106);
    QCOMPARE(saturday.size(), std::size_t(1));
    QCOMPARE(saturday[0].stops.size(), std::size_t(3));

    GtfsImport::Options o;
    // Leading zeros are dropped from the route number, so the files are named 12. The trip alone
    // selects the pattern; importFiles then leaves the route empty.
    o.keito = "00012";
    o.trip = "T4";
    Imported i = importFiles(f, o);
    QVERIFY2(i.result.ok, qPrintable(i.result.error));
    QCOMPARE(i.result.baseName, QStringLiteral("12"));
    QCOMPARE(i.result.names.back().name, QStringLiteral("駅前"));

    // from and to count stops from 1 and include both ends: 2 to 4 keeps 市役所前, 中央 and 病院. Fares
    // start again at the new first stop, so the first row is all 0. An end of 9, past the fifth
    // stop, is refused and not cut back.
    o = {};
    o.pattern = 1;
    o.from = 2;
    o.to = 4;
    i = importFiles(f, o);
    QVERIFY2(i.result.ok, qPrintable(i.result.error));
    QCOMPARE(cellsOf(i.result.rows, 2), QStringLiteral("0,0|150,0|200,150"));
    QCOMPARE(i.result.names.front().name, QStringLiteral("市役所前"));

    o.to = 9;
    QVERIFY(!importFiles(f, o).result.ok);
    o = {};
    o.keito = "123456";
    QCOMPARE(importFiles(f, o).result.error,
             QStringLiteral("the route number (系統) \"123456\" must be 1 to 5 digits"));
}

void TestGtfsImport::aPatternHeldBuildsAsItsRouteAndNumber()
{
    // The dialog builds the pattern it lists; the command line names it by route and number.
    QTemporaryDir dir;
    QVERIFY(writeFolder(dir.path(), threePatterns()));
    GtfsFeed::Feed feed;
    QString error;
    QVERIFY2(GtfsFeed::load(dir.path(), GtfsFeed::Part::All, feed, error), qPrintable(error));
    const std::vector<GtfsImport::Pattern> all = GtfsImport::patterns(feed);
    QCOMPARE(all.size(), std::size_t(3));
    // Builds each pattern both ways: searched finds it again by route and number, held is given
    // the pattern itself. The output files are compared byte for byte, the warnings by their
    // number.
    for (const GtfsImport::Pattern &p : all) {
        GtfsImport::Options o;
        o.keito = QStringLiteral("12");
        o.route = feed.routes[std::size_t(p.route)].id;
        o.pattern = p.number;
        const GtfsImport::Result searched = GtfsImport::build(feed, o);
        const GtfsImport::Result held = GtfsImport::build(feed, p, o);
        QVERIFY2(searched.ok, qPrintable(searched.error));
        QVERIFY2(held.ok, qPrintable(held.error));
        QCOMPARE(held.pattern.stops, searched.pattern.stops);
        QCOMPARE(held.pattern.number, searched.pattern.number);
        QCOMPARE(held.csv, searched.csv);
        QCOMPARE(held.hy3, searched.hy3);
        QCOMPARE(held.tape, searched.tape);
        QCOMPARE(held.review, searched.review);
        QCOMPARE(held.warnings.size(), searched.warnings.size());
    }
    // The overload that takes a pattern must check the options too, since its caller has not gone
    // through the search.
    GtfsImport::Options bad;
    bad.keito = QStringLiteral("123456");
    QCOMPARE(GtfsImport::build(feed, all.front(), bad).error,
             QStringLiteral("the route number (系統) \"123456\" must be 1 to 5 digits"));
}

void TestGtfsImport::progressAndCancel()
{
    // A long stop_times.txt: 9,000 trips of the five stops.
    Files f = baseFeed();
    QByteArray trips = "route_id,service_id,trip_id\n";
    QByteArray times = "trip_id,stop_id,stop_sequence\n";
    for (int t = 0; t < 9000; ++t) {
        const QByteArray id = "T" + QByteArray::number(t);
        trips += "R1,S," + id + "\n";
        for (int s = 1; s <= 5; ++s)
            times += id + ",P" + QByteArray::number(s) + "," + QByteArray::number(s) + "\n";
    }
    f["trips.txt"] = trips;
    f["stop_times.txt"] = times;
    QTemporaryDir dir;
    QVERIFY(writeFolder(dir.path(), f));

    QList<int> seen;
    GtfsFeed::Progress progress;
    progress.report = [&](int percent, const QString &) { seen << percent; };
    GtfsFeed::Feed feed;
    QString error;
    QVERIFY2(GtfsFeed::load(dir.path(), GtfsFeed::Part::All, feed, error, progress),
             qPrintable(error));
    QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
    QCOMPARE(seen.last(), 100);
    // Within the long file, not only at its ends.
    QVERIFY(std::any_of(seen.cbegin(), seen.cend(), [](int p) { return p > 20 && p < 60; }));

    // load is given a pointer to this flag, so the flag has to outlive the call. Setting it from
    // the report callback cancels at a known point of the reading, with no second thread and no
    // timing.
    std::atomic<bool> stop{false};
    progress.cancel = &stop;
    progress.report = [&](int percent, const QString &) {
        if (percent > 20)
            stop = true;
    };
    QVERIFY(!GtfsFeed::load(dir.path(), GtfsFeed::Part::All, feed, error, progress));
    QCOMPARE(error, QStringLiteral("cancelled"));
}

namespace {

// True once the process has a handler of its own for the signal (SigCgt in its status).
bool catches(qint64 pid, int sig)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // SigCgt is a hexadecimal mask in which signal n has bit n - 1: SIGTERM, 15, is 0x4000 and
    // SIGINT, 2, is 0x2. A line that is not found gives false, as does a process that has gone.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (sig - 1)) & 1;
    return false;
}

} // namespace

void TestGtfsImport::theToolKeepsOnlyTheRoutesRules()
{
    // A second route with other prices on the same zones, a flat fare of its own, rules for
    // every route and one by contains_id: the tool, keeping only R1's rules and those for
    // every route, writes what a build from the whole feed does.
    Files f = baseFeed();
    f["routes.txt"] += "R2,A1,13,別線,3\n";
    // R2 prices R1's zones differently and also has a flat fare; either one leaking into R1 would
    // change the table. The rule for Z4 to Z5 holds for every route but gives way to R1's own. The
    // last rule is by contains_id, which the import does not use and has to report.
    f["fare_rules.txt"] += "F300,R2,Z1,Z2,\nF300,R2,,,\nF250,,Z4,Z5,\nF200,R1,,,Z3\n";
    f["fare_attributes.txt"] += "F999,999,JPY,0,0\n";
    f["fare_rules.txt"] += "F999,R2,Z1,Z3,\n";
    QTemporaryDir dir;
    QVERIFY(writeFolder(dir.filePath("feed"), f));
    QVERIFY(QDir().mkpath(dir.filePath("out")));
    GtfsImport::Options o;
    o.speech = GtfsImport::Speech::Kana;
    const Imported whole = importFiles(f, o);
    QVERIFY2(whole.result.ok, qPrintable(whole.loadError + whole.result.error));
    QProcess tool;
    tool.start(MIRASEL_GTFS, {"import", dir.filePath("feed"), "--route", "R1", "--keito", "12",
                              "--speech", "kana", "--out", dir.filePath("out")});
    QVERIFY(tool.waitForFinished(30000));
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    QVERIFY2(tool.exitCode() == 0, qPrintable(err));
    QFile hy3(dir.filePath("out/12.hy3"));
    QVERIFY(hy3.open(QIODevice::ReadOnly));
    QCOMPARE(hy3.readAll(), whole.result.hy3);
    QVERIFY2(err.contains("1 rules by contains_id are not used"), qPrintable(err));
}

void TestGtfsImport::aSignalStopsTheToolAndKeepsTheOldFiles_data()
{
    QTest::addColumn<int>("sig");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// A first import puts a full set of files in place; a second one on a much larger feed is stopped
// by a signal while it reads. Whatever the second run had begun, the folder must hold the first
// run's files unchanged.
void TestGtfsImport::aSignalStopsTheToolAndKeepsTheOldFiles()
{
    QFETCH(int, sig);
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    QVERIFY(writeFolder(dir.filePath("small"), baseFeed()));
    QVERIFY(QDir().mkpath(out));
    const QStringList args = {"--route", "R1", "--keito", "12", "--out", out};
    QProcess first;
    first.start(MIRASEL_GTFS, QStringList{"import", dir.filePath("small")} + args);
    QVERIFY(first.waitForFinished(30000));
    QCOMPARE(first.exitCode(), 0);
    std::map<QString, QByteArray> before;
    // Hidden files are listed as well, so that a temporary file left under a dotted name would be
    // seen.
    for (const QString &name : QDir(out).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(QDir(out).filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        before[name] = f.readAll();
    }
    // The fare data and its CSV, the announcements, the review, the ride data.
    QCOMPARE(before.size(), std::size_t(5));

    // A feed that takes a while to read: 120,000 trips of the five stops.
    Files big = baseFeed();
    QByteArray trips = "route_id,service_id,trip_id\n";
    QByteArray times = "trip_id,stop_id,stop_sequence\n";
    for (int t = 0; t < 120000; ++t) {
        const QByteArray id = "T" + QByteArray::number(t);
        trips += "R1,S," + id + "\n";
        for (int k = 1; k <= 5; ++k)
            times += id + ",P" + QByteArray::number(k) + "," + QByteArray::number(k) + "\n";
    }
    big["trips.txt"] = trips;
    big["stop_times.txt"] = times;
    QVERIFY(writeFolder(dir.filePath("big"), big));
    QProcess tool;
    tool.start(MIRASEL_GTFS, QStringList{"import", dir.filePath("big")} + args);
    QVERIFY(tool.waitForStarted(30000));
    // The signal goes as soon as the tool has its handler: well before it has read the feed.
    const QDeadlineTimer bound(30000);
    // Sent before the tool has installed its handler, the signal would end it by default action
    // and the exit would not be a normal one. So the loop polls until the handler is there, and
    // gives up after 30 seconds or when the process ends.
    while (!catches(tool.processId(), sig) && !bound.hasExpired() &&
           tool.state() == QProcess::Running)
        QThread::yieldCurrentThread();
    QVERIFY(catches(tool.processId(), sig));
    QCOMPARE(::kill(pid_t(tool.processId()), sig), 0);
    QVERIFY(tool.waitForFinished(30000));
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    // 128 plus the signal's number is the shell's convention: 143 for SIGTERM, 130 for SIGINT.
    QCOMPARE(tool.exitCode(), 128 + sig);
    QVERIFY2(err.contains(QStringLiteral("stopped by signal %1; nothing written").arg(sig)),
             qPrintable(err));
    // The route is the first import's, file for file, and nothing else is left.
    std::map<QString, QByteArray> after;
    for (const QString &name : QDir(out).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(QDir(out).filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        after[name] = f.readAll();
    }
    // Comparing the maps covers names and contents, so a missing, added or changed file fails
    // alike.
    QVERIFY(after == before);
}

namespace {

// Feeds whose one file would take gigabytes to hold as fields: what the reader must refuse
// at the line and before it holds more than a record's worth.
QByteArray bomb(int kind)
{
    constexpr qsizetype Size = qsizetype(32) << 20;
    switch (kind) {
    case 0: // a header and a record of nothing but commas
        return "stop_id,stop_name\n" + QByteArray(Size, ',');
    case 1: // one unquoted field
        return "stop_id,stop_name\nP1," + QByteArray(Size, 'x') + "\n";
    case 2: // one quoted field, with doubled quotes all along
        // The number of quotes is even, so each pair stands for one quote inside the field and the
        // field stays open until the quote after x.
        return "stop_id,stop_name\nP1,\"" + QByteArray(Size, '"') + "x\"\n";
    default: // a header of 100,000 columns
        return "stop_id,stop_name" + QByteArray(",c").repeated(100000) + "\n";
    }
}

} // namespace

void TestGtfsImport::boundedReading_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("zipped");
    QTest::addColumn<QString>("error");
    // Two limits are tested, 256 fields in a record and 65,536 bytes in a field. Each is reported
    // at the line where it is passed.
    const QString fields = "stops.txt:2: more than 256 fields";
    const QString longField = "stops.txt:2: field 2 is longer than 65536 bytes";
    QTest::newRow("32 MiB of commas") << 0 << false << fields;
    QTest::newRow("32 MiB of commas in a 32 KiB zip") << 0 << true << fields;
    QTest::newRow("a 32 MiB field") << 1 << false << longField;
    QTest::newRow("a 32 MiB quoted field in a zip") << 2 << true << longField;
    QTest::newRow("100,000 columns") << 3 << false << "stops.txt:1: more than 256 fields";
}

// The tool runs as a child so that its memory can be capped. Passing means an orderly refusal,
// with exit code 1 and the message; running out of memory would end in a crash or another text.
// Both list and import have to refuse the feed.
void TestGtfsImport::boundedReading()
{
    QFETCH(int, kind);
    QFETCH(bool, zipped);
    QFETCH(QString, error);
    Files files = baseFeed();
    files["stops.txt"] = bomb(kind);
    QTemporaryDir dir;
    QString feed = dir.filePath("feed");
    if (zipped) {
        feed += ".zip";
        QFile f(feed);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(zip(files, QString(), true)) > 0);
    } else {
        QVERIFY(writeFolder(feed, files));
    }
    QVERIFY(QDir().mkpath(dir.filePath("out")));
    // 512 MiB of address space: far more than the tool needs, far less than holding the
    // file's fields would take.
    QProcess tool;
#if !defined(__SANITIZE_ADDRESS__)
    // Runs in the child between fork and exec, so the cap applies to the tool and not to the test;
    // setrlimit is a plain system call that can be made there. The address sanitizer reserves far
    // more address space than this, hence the condition around it.
    tool.setChildProcessModifier([] {
        const rlimit limit{rlim_t(512) << 20, rlim_t(512) << 20};
        setrlimit(RLIMIT_AS, &limit);
    });
#endif
    for (const QStringList &args :
         {QStringList{"list", feed}, QStringList{"import", feed, "--route", "R1", "--keito", "1",
                                                 "--out", dir.filePath("out")}}) {
        tool.start(MIRASEL_GTFS, args);
        QVERIFY(tool.waitForFinished(60000));
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QVERIFY2(tool.exitCode() == 1 && err.contains(error), qPrintable(err.left(500)));
    }
    QVERIFY(QDir(dir.filePath("out")).isEmpty());
}

void TestGtfsImport::memoryBudget_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("stops");
    QTest::addColumn<QString>("error");
    // The text common to both cases. For stops.txt the expected string leaves out the line number,
    // which depends on how memory is counted; the test takes it out of the message before
    // comparing.
    const QString over = "reading the feed takes more than the 1 MiB of memory it may use";
    // What is kept of the stops outgrows the budget at a line well inside the file.
    QTest::newRow("what is kept of 20,000 stops") << "stops.txt" << 20000 << "stops.txt:" + over;
    // A file larger than the budget is not read at all.
    QTest::newRow("a stop_times.txt of 2 MiB")
        << "stop_times.txt" << 5 << "stop_times.txt: " + over;
}

void TestGtfsImport::memoryBudget()
{
    QFETCH(QString, file);
    QFETCH(int, stops);
    QFETCH(QString, error);
    Files f = baseFeed();
    if (file == "stops.txt") {
        QByteArray s = "stop_id,stop_name,zone_id\n";
        for (int k = 0; k < stops; ++k)
            s += "P" + QByteArray::number(k) + ",停留所" + QByteArray::number(k) + ",Z1\n";
        f["stops.txt"] = s;
    } else {
        // 2 MiB of blank lines: they add no records, so what goes over the budget is the file's
        // size.
        f["stop_times.txt"] += QByteArray(2 << 20, '\n');
    }
    QTemporaryDir dir;
    QVERIFY(writeFolder(dir.path(), f));
    GtfsFeed::Feed feed;
    QString why;
    GtfsFeed::Progress progress;
    progress.memoryBudget = qint64(1) << 20;
    QVERIFY(!GtfsFeed::load(dir.path(), GtfsFeed::Part::All, feed, why, progress));
    if (file == "stops.txt") {
        // stops.txt:LINE: with a line past the first few thousand, not at the end.
        const QStringList parts = why.split(u':');
        // The message splits at its colons into file, line and text. The text begins with the
        // space after the colon, which mid(1) drops.
        QVERIFY2(parts.size() == 3 && parts[0] == "stops.txt", qPrintable(why));
        // More than 1000 lines were taken in before the refusal, and it came before the last, so
        // the budget is watched while reading and not just at the ends.
        QVERIFY2(parts[1].toInt() > 1000 && parts[1].toInt() < stops, qPrintable(why));
        QCOMPARE(parts[0] + u':' + parts[2].mid(1), error);
    } else {
        QCOMPARE(why, error);
    }
    // The same feed is read with the budget it is given by default.
    QVERIFY2(GtfsFeed::load(dir.path(), GtfsFeed::Part::All, feed, why), qPrintable(why));
}

// from is a piece of the base feed's file and to the same piece with the junk put in. The junk's
// printable parts, such as ]0;owned, are ordinary text and are expected to survive.
void TestGtfsImport::controlCharactersLeaveEveryText_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // A title for the terminal and a screen wipe (ESC, BEL), the C1 CSI and NEL, DEL, and
    // the marks that turn text round.
    const QString junk = QString::fromUtf8("\x1b]0;owned\x07\x1b[2J\xc2\x9b"
                                           "31m\xc2\x85\x7f\xe2\x80\xae\xe2\x81\xa6\xd8\x9c");
    QTest::newRow("a stop name") << "stops.txt"
                                 << "P3,103,中央,"
                                 << "P3,103,中央" + junk + ",";
    QTest::newRow("a quoted stop name with a line break") << "stops.txt"
                                                          << "P3,103,中央,"
                                                          << "P3,103,\"中\r\n央" + junk + "\",";
    QTest::newRow("the route's name") << "routes.txt"
                                      << "テスト線"
                                      << "テスト" + junk + "線";
    QTest::newRow("the headsign") << "trips.txt"
                                  << "T1,終点"
                                  << "T1,終点" + junk;
    QTest::newRow("the agency") << "agency.txt"
                                << "テストバス"
                                << "テスト" + junk + "バス";
    QTest::newRow("the publisher") << "feed_info.txt"
                                   << "テスト市"
                                   << "テスト" + junk + "市";
    QTest::newRow("a reading") << "translations.txt"
                               << "しやくしょまえ"
                               << "しやく" + junk + "しょまえ";
}

void TestGtfsImport::controlCharactersLeaveEveryText()
{
    QFETCH(QString, file);
    QFETCH(QString, from);
    QFETCH(QString, to);
    Files files = baseFeed();
    QString text = QString::fromUtf8(files[file]);
    // If the base feed's text changed, replace would do nothing and the test would pass without
    // testing; this stops that.
    QVERIFY(text.contains(from));
    files[file] = text.replace(from, to).toUtf8();
    QTemporaryDir dir;
    QVERIFY(writeFolder(dir.filePath("feed"), files));
    QVERIFY(QDir().mkpath(dir.filePath("out")));
    // True when the text has no control character other than line feed, carriage return and tab,
    // no DEL or C1 character, and none of the three direction marks used in the junk. It prints
    // the first one found by its code, since the character itself cannot be seen in a failure
    // message.
    auto clean = [](const QString &where, const QString &t) {
        for (QChar c : t)
            if ((c.unicode() < 0x20 && c != u'\n' && c != u'\r' && c != u'\t') ||
                (c.unicode() >= 0x7F && c.unicode() <= 0x9F) || c == QChar(0x202E) ||
                c == QChar(0x2066) || c == QChar(0x061C)) {
                qWarning("%s: U+%04X in %s", qPrintable(where), c.unicode(),
                         qPrintable(t.left(300)));
                return false;
            }
        return true;
    };
    QStringList said;
    for (const QStringList &args :
         {QStringList{"list", dir.filePath("feed")},
          QStringList{"import", dir.filePath("feed"), "--route", "R1", "--keito", "12", "--speech",
                      "kana", "--out", dir.filePath("out")}}) {
        QProcess tool;
        tool.start(MIRASEL_GTFS, args);
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 0);
        said << QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
    }
    QVERIFY(clean("the terminal", said.join(u'\n')));
    auto read = [&](const QString &name) {
        QFile f(dir.filePath("out/" + name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QVERIFY(clean("12.csv", QString::fromUtf8(read("12.csv"))));
    QVERIFY(clean("12tp.csv", ApiLib::fromSjis(read("12tp.csv"))));
    const QString review = QString::fromUtf8(read("12-review.csv"));
    QVERIFY(clean("12-review.csv", review));
    for (const DataIo::FareRow &row : DataIo::readHy3(read("12.hy3")).rows)
        QVERIFY(clean("12.hy3", row.strChimei));
    // What was there besides stays, and the review says which name lost something.
    if (file == "stops.txt") {
        // Both stop-name cases end in the same text, because the line break inside the quoted name
        // is removed too. The strip form beside it is the same text in full width.
        QVERIFY2(review.contains("\n中央]0;owned[2J31m,中央］０；ｏｗｎｅｄ［２Ｊ３１ｍ,"),
                 qPrintable(review));
        QVERIFY2(review.contains("control characters removed"), qPrintable(review));
    } else {
        QVERIFY(!review.contains("control characters removed"));
    }
}

void TestGtfsImport::commandLine()
{
    // Help and version come on standard output without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With these gone, a tool that needed a window system would fail to start. QT_QPA_PLATFORM
    // goes too, as it could select a platform that needs no display and hide that.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    for (const QString &option : {QStringLiteral("--help"), QStringLiteral("--version")}) {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(MIRASEL_GTFS, {option});
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY(tool.readAllStandardOutput().contains("mirasel-gtfs"));
    }

    QTemporaryDir dir;
    QVERIFY(writeFolder(dir.filePath("feed"), baseFeed()));
    QVERIFY(QDir().mkpath(dir.filePath("out")));
    QProcess list;
    list.start(MIRASEL_GTFS, {"list", dir.filePath("feed")});
    QVERIFY(list.waitForFinished(30000));
    QCOMPARE(list.exitCode(), 0);
    QVERIFY(QString::fromUtf8(list.readAllStandardOutput())
                .contains("R1\t1\tdir 0\t駅前 → 終点\t5 stops\t2 trips\tテスト線\n"));

    QProcess import;
    import.start(MIRASEL_GTFS,
                 {"import", dir.filePath("feed"), "--route", "R1", "--pattern", "1", "--keito",
                  "012", "--out", dir.filePath("out"), "--licence", "CC BY 4.0 テスト市"});
    QVERIFY(import.waitForFinished(30000));
    QCOMPARE(import.exitCode(), 0);
    const QString said = QString::fromUtf8(import.readAllStandardOutput());
    // Heard by the engine where it is installed, else only given.
    QVERIFY2(said.contains(QString::fromUtf8(
                 GtfsImport::openJTalkReadings()
                     ? "5 stops, 4 ticket numbers; 5 of 5 names voiced as their "
                       "readings say, heard in the announcement"
                     : "5 stops, 4 ticket numbers; 5 of 5 names given their readings")),
             qPrintable(said));
    QVERIFY(said.contains("column 149 holds the stop code"));
    for (const QString &name : words({"12.csv", "12.hy3", "12tp.csv", "12-review.csv"}))
        QVERIFY2(QFile::exists(dir.filePath("out/" + name)), qPrintable(name));
    QFile csv(dir.filePath("out/12.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(csv.readAll());
    // The origin and licence of the data travel with the CSV as comment lines, which the fare-data
    // parser passes over.
    QVERIFY(text.contains("# agency: テストバス\n"));
    QVERIFY(text.contains("# feed: テスト市, version 2024.1\n"));
    QVERIFY(text.contains("# licence: CC BY 4.0 テスト市\n"));
    // The fare file is the fare-data tool's build of that CSV.
    QFile hy3(dir.filePath("out/12.hy3"));
    QVERIFY(hy3.open(QIODevice::ReadOnly));
    QCOMPARE(DataIo::readHy3(hy3.readAll()).rows.size(), std::size_t(5));
}

void TestGtfsImport::realFeedExtract()
{
    // 道南バス ターミナル資料館線１ (CC BY-SA 3.0, see the folder's README).
    Files files;
    FeedArchive archive;
    QString error;
    QVERIFY(archive.open(DONAN_FEED, error));
    for (const QString &name : words({"stops.txt", "fare_attributes.txt", "fare_rules.txt"}))
        QVERIFY(archive.read(name, files[name], error));
    GtfsImport::Options o;
    o.route = "104300";
    o.keito = "43";
    // One ticket for each boarding stop, so checkEveryCell compares the fares from every one of
    // them and not just from the first of a merged group.
    o.merge = GtfsImport::Merge::Off;
    const Imported i = importFeed(DONAN_FEED, o);
    QVERIFY2(i.result.ok, qPrintable(i.loadError + i.result.error));
    QCOMPARE(i.result.rows.size(), std::size_t(32));
    QCOMPARE(i.result.names.front().name, QStringLiteral("東町ターミナル"));
    QCOMPARE(i.result.names.back().name, QStringLiteral("資料館前"));
    QCOMPARE(i.result.names[1].strip, QStringLiteral("寿町３丁目"));
    QCOMPARE(i.result.names[1].reading, QStringLiteral("コトブキチョウサンチョウメ"));
    checkEveryCell(files, i);
    const QString all = warningsOf(i.result);
    QVERIFY(all.contains("route number 104300 is longer than five digits"));
    QVERIFY(!all.contains("no fare"));
}

// Builds each pattern of a feed named in the environment and compares its fares with the plain
// reading. Without the variable the test is skipped, so ordinary runs do not depend on outside
// data.
void TestGtfsImport::wholeFeedFromEnvironment()
{
    const QString path = qEnvironmentVariable("MIRASEL_GTFS_FEED");
    if (path.isEmpty())
        QSKIP("set MIRASEL_GTFS_FEED to a feed (folder or zip) to check every pattern of it");
    Files files;
    FeedArchive archive;
    QString error;
    QVERIFY2(archive.open(path, error), qPrintable(error));
    for (const QString &name : words({"stops.txt", "fare_attributes.txt", "fare_rules.txt"}))
        if (archive.has(name))
            QVERIFY2(archive.read(name, files[name], error), qPrintable(error));
    GtfsFeed::Feed feed;
    QVERIFY2(GtfsFeed::load(path, GtfsFeed::Part::All, feed, error), qPrintable(error));
    const PlainFares plain(files);
    int checked = 0;
    for (const GtfsImport::Pattern &p : GtfsImport::patterns(feed)) {
        GtfsImport::Options o;
        o.route = feed.routes[std::size_t(p.route)].id;
        o.pattern = p.number;
        o.keito = "1";
        o.merge = GtfsImport::Merge::Off;
        const GtfsImport::Result result = GtfsImport::build(feed, o);
        // Matched by the words of the error message: rewording it would turn these patterns into
        // failures.
        if (!result.ok && result.error.contains("at most"))
            continue; // longer than a fare data file holds
        checkEveryCell(plain, feed, result);
        // A failure in the helper does not end this loop, so it is asked for here, where the route
        // and pattern can still be named.
        if (QTest::currentTestFailed()) {
            qWarning("in route %s pattern %d", qPrintable(o.route), p.number);
            return;
        }
        ++checked;
    }
    qInfo("%d patterns checked", checked);
}

// More slots are defined below this macro, which is possible because main needs just the class
// declaration.
QTEST_GUILESS_MAIN(TestGtfsImport)
// What a reader makes of a file: its columns a and b, each record's line and fields, then
// the error, if any.
static QStringList readAll(GtfsCsv::Reader &r)
{
    // Turns what a reader reports into strings, so two readers can be compared in one step. The
    // line with the columns is added even when start fails, and the error comes last, empty when
    // there was none.
    QStringList seen;
    const bool started = r.start();
    seen << QStringLiteral("columns %1 %2")
                .arg(r.column(QStringLiteral("a")))
                .arg(r.column(QStringLiteral("b")));
    if (started)
        r.forEach([&](const GtfsCsv::Record &rec) {
            seen << QString::number(rec.line) + QLatin1Char('|') +
                        QStringList(rec.fields->begin(), rec.fields->end()).join(u'|');
            return true;
        });
    seen << r.error;
    return seen;
}

// The texts put something awkward where a piece may end: the three-byte mark, a CR apart from its
// LF, a doubled quote. Texts that end in an error are here as well, since the message and its line
// must not depend on the pieces either.
void TestGtfsImport::readInPiecesAsWhole_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("quoted line breaks, doubled quotes, CR LF")
        << QByteArray("\xEF\xBB\xBF"
                      "a,b\r\n\"x\r\ny\",\"say \"\"hi\"\"\"\r\n\r\n\n1,2\r3,4\n\"\",\"\"");
    QTest::newRow("a quote never closed") << QByteArray("a,b\n1,\"2\n3,4\n");
    QTest::newRow("text after the closing quote") << QByteArray("a,b\n1,2\n\"3\"x,4\n");
    QTest::newRow("a field too many") << QByteArray("a,b\n1,2\n3,4,5\n");
    QTest::newRow("a field too long")
        << QByteArray("a,b\n1,2\n3," + QByteArray(GtfsCsv::MaxFieldBytes + 1, 'z') + "\n");
    QTest::newRow("bytes that are not UTF-8") << QByteArray("a,b\n1,\xC3\n");
    // The spaces around a and the capital B must not keep the columns from being found.
    QTest::newRow("a header only, no line end") << QByteArray("\xEF\xBB\xBF a ,B");
}

// A file read in pieces, down to a byte at a time, reads as it does whole: every record
// that runs past a piece's end is taken whole, with the same lines and the same errors.
void TestGtfsImport::readInPiecesAsWhole()
{
    QFETCH(QByteArray, text);
    GtfsCsv::Reader whole(text, QStringLiteral("f.txt"));
    const QStringList expected = readAll(whole);
    // Checks the reference itself: had the header not been recognised, two equally wrong readings
    // would still agree.
    QCOMPARE(expected.first(), QStringLiteral("columns 0 1"));
    // 1 and 2 split the mark, the line ends and the quotes; 7 does not line up with the records;
    // 1000 takes each text whole except the one with the long field.
    for (const qint64 piece : {qint64(1), qint64(2), qint64(7), qint64(1000)}) {
        // The position belongs to one reader and starts at 0 for each piece size; the callback
        // holds it by reference.
        qint64 at = 0;
        // The callback copies at most max bytes into the reader's buffer and returns how many; at
        // the end of the text that is 0. It may give fewer than it was asked for, and the reader
        // has to cope with that.
        GtfsCsv::Reader pieces(
            [&](char *to, qint64 max, QString &) {
                const qint64 n = std::min({piece, max, qint64(text.size()) - at});
                std::memcpy(to, text.constData() + at, std::size_t(n));
                at += n;
                return n;
            },
            text.size(), QStringLiteral("f.txt"));
        QCOMPARE(readAll(pieces), expected);
    }
}

#include "tst_gtfsimport.moc"
