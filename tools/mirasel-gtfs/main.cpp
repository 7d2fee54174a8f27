/*
 * Reads a GTFS-JP feed and either lists its stop patterns or turns one route into ミラセル's files.
 * main checks the arguments first, then loads the feed, builds the result in memory, prints the
 * warnings, and only afterwards hands the result to the writer. The signal handler and the long
 * steps share one flag: the loader and the builder get a pointer to it, and main looks at it
 * between steps. Listings and the closing summary go to standard output, while warnings, errors
 * and the usage text go to standard error.
 */
#include "import/GtfsFeed.h"
#include "import/GtfsImport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

// SIGTERM or SIGINT asks the reading and the build to stop at their next check; files
// being replaced are replaced whole first. A second signal ends the tool at once.
std::atomic<bool> stopAsked{false};
// 0 until a signal arrives, then its number. The handler sets it before stopAsked, so code that
// finds stopAsked set can use the number for its message and exit status.
volatile std::sig_atomic_t stopSignal = 0;

// Runs in signal context, so it does no printing and no cleaning up: the first signal stores two
// values and the rest is left to the main code.
void onStopSignal(int sig)
{
    // Asks whether any signal came before, not whether the same one did: SIGTERM followed by
    // SIGINT ends the tool through the default action of SIGINT.
    if (stopSignal != 0) {
        std::signal(sig, SIG_DFL);
        // A signal is blocked while its own handler runs, so the raised one is delivered once the
        // handler returns, and by then the default action is in place.
        std::raise(sig);
        return;
    }
    stopSignal = sig;
    stopAsked.store(true);
}

void catchStopSignals()
{
    // A signal handler may use an atomic only when it is lock-free: with a lock inside, a signal
    // that came while the main code held it could hang the tool. A platform without lock-free
    // bools is refused at compile time.
    static_assert(std::atomic<bool>::is_always_lock_free);
    struct sigaction action
    {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Restartable system calls that the signal interrupts are resumed instead of failing, so a
    // stop shows up through stopAsked and not as a read error.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The exit status of a run a signal stopped: 128 + the signal, as a shell shows it.
int stopped(const QString &what)
{
    std::fprintf(stderr, "mirasel-gtfs: stopped by signal %d; %s\n", int(stopSignal),
                 what.toUtf8().constData());
    // SIGINT is 2 and gives 130; SIGTERM is 15 and gives 143.
    return 128 + int(stopSignal);
}

void out(const QString &text)
{
    // Written as UTF-8 whatever the locale is. The text is an argument and not the format, so a
    // percent sign in a stop name is printed as it stands.
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
}
void err(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

// Accepts zero and up. value is written even when the answer is false: text that is no number or
// does not fit an int leaves 0 there, and "-3" leaves -3, so it counts only after true.
bool wholeNumber(const QString &text, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok && value >= 0;
}

// date is 0 when --date was not given. The status is 0 for a listing, 1 for a feed that cannot be
// loaded, or that of stopped().
int list(const QString &path, int date)
{
    GtfsFeed::Feed feed;
    QString error;
    GtfsFeed::Progress progress;
    progress.cancel = &stopAsked;
    if (!GtfsFeed::load(path, GtfsFeed::Part::Patterns, feed, error, progress)) {
        // A stop can be the reason load fails, so the flag is looked at before the error is
        // printed. The other way round, an interrupted run would end with 1 like a bad feed.
        if (stopAsked)
            return stopped(QStringLiteral("nothing listed"));
        err(error);
        return 1;
    }
    // Printed before the loop, so a list without a single pattern still gives the heading and
    // status 0.
    out(QStringLiteral("# route_id\tpattern\tdirection\tfirst → last\tstops\ttrips\tname"));
    for (const GtfsImport::Pattern &p : GtfsImport::patterns(feed, date))
        out(GtfsImport::describe(feed, p));
    return 0;
}

} // namespace

// Returns 0 when done, 1 when the feed cannot be loaded or built, 2 for arguments it refuses
// itself and for trouble with the output folder, and 128 plus the signal after a stop.
int main(int argc, char *argv[])
{
    // Comes before the application object, so a signal during start-up already sets the flag
    // instead of ending the tool.
    catchStopSignals();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mirasel-gtfs"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MIRASEL_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Imports a route of a GTFS-JP feed (標準的なバス情報フォーマット) into ミラセル's files.\n"
        "\n"
        "Commands:\n"
        "  list FEED\n"
        "                      prints every route's stop patterns, one per line: route_id,\n"
        "                      pattern number, direction, first and last stop, stop and\n"
        "                      trip counts, name.\n"
        "  import FEED --route ID --keito K --out DIR\n"
        "                      writes DIR/K.csv (the fare data's CSV), DIR/K.hy3 (fare\n"
        "                      data), DIR/Ktp.csv (announcements, Shift-JIS),\n"
        "                      DIR/K-review.csv (the names, their readings and what the\n"
        "                      voice says) and DIR/K-ride.csv (stop positions and every\n"
        "                      trip's times, for rides; docs/riding.md) for one pattern;\n"
        "                      with the feed's English names also DIR/K-names.csv and,\n"
        "                      when every stop has one, DIR/Ktp-en.csv (English entries).\n"
        "\n"
        "FEED is a folder or a .zip file. A malformed feed gives FILE:LINE: reason and exit\n"
        "code 1, and nothing is written; so does a route none of whose stops has a fare,\n"
        "unless --no-fares. A damaged translations.txt or routes_jp.txt is reported and left\n"
        "out, unless --strict. Warnings (missing or several prices, falling fares, more than\n"
        "six ticket numbers, fares over 999 or 499, scrolling names, readings that are not\n"
        "kana, route numbers longer than five digits) go to standard error, one line per\n"
        "kind with the first few places; --verbose prints every one. After an import the\n"
        "settings that make the board show the route are printed."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption route(QStringLiteral("route"), QStringLiteral("The route_id."),
                                   QStringLiteral("ID"));
    // The default makes value() give "1" when the option is absent, so the number can be checked
    // below without asking isSet first.
    const QCommandLineOption pattern(QStringLiteral("pattern"),
                                     QStringLiteral("The pattern number from list (default 1)."),
                                     QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption trip(QStringLiteral("trip"),
                                  QStringLiteral("Take this trip's stops instead of a pattern."),
                                  QStringLiteral("ID"));
    const QCommandLineOption date(QStringLiteral("date"),
                                  QStringLiteral("Only trips that run on this day count."),
                                  QStringLiteral("YYYYMMDD"));
    const QCommandLineOption from(QStringLiteral("from"),
                                  QStringLiteral("First stop of the section (1-based)."),
                                  QStringLiteral("N"));
    const QCommandLineOption to(QStringLiteral("to"),
                                QStringLiteral("Last stop of the section (1-based)."),
                                QStringLiteral("M"));
    const QCommandLineOption keito(QStringLiteral("keito"),
                                   QStringLiteral("The route number (系統) on the board, 1 to 5 "
                                                  "digits; the files are named after it."),
                                   QStringLiteral("K"));
    const QCommandLineOption outDir(QStringLiteral("out"),
                                    QStringLiteral("The folder to write into (made when missing)."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption noFares(
        QStringLiteral("no-fares"),
        QStringLiteral("Import a route without a single fare: names and announcements, every "
                       "fare cell 0."));
    const QCommandLineOption strict(
        QStringLiteral("strict"),
        QStringLiteral("Stop at a damaged translations.txt or routes_jp.txt instead of leaving "
                       "it out."));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Print every warning, not one line per kind."));
    const QCommandLineOption merge(
        QStringLiteral("merge-zones"),
        QStringLiteral("Merge consecutive boarding stops with equal fares into one ticket "
                       "number: auto (when that gives six or fewer), on, off."),
        QStringLiteral("auto|on|off"), QStringLiteral("auto"));
    const QCommandLineOption speech(
        QStringLiteral("speech"),
        QStringLiteral("What the voice is given: hybrid (the written name where Open JTalk "
                       "reads it as the feed does, else the reading), kana, kanji."),
        QStringLiteral("hybrid|kana|kanji"), QStringLiteral("hybrid"));
    const QCommandLineOption numbering(
        QStringLiteral("numbering"),
        QStringLiteral("The first ticket number: 1, 0, or none (なし)."),
        QStringLiteral("1|0|none"), QStringLiteral("1"));
    const QCommandLineOption dropParen(
        QStringLiteral("drop-paren"),
        QStringLiteral("Drop a trailing part in parentheses from the names on the strip."));
    const QCommandLineOption licence(
        QStringLiteral("licence"),
        QStringLiteral("The licence to name in the CSV when the feed names none."),
        QStringLiteral("TEXT"));
    // An option declared above must also be in this list: the parser refuses one it was not given
    // as unknown.
    parser.addOptions({route, pattern, trip, date, from, to, keito, outDir, merge, speech,
                       numbering, dropParen, licence, noFares, strict, verbose});
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("list FEED, or import FEED --route ID --keito K "
                                                "--out DIR"));
    // Does not return for --help, --version or an option it does not know: it prints its text and
    // ends the program itself.
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    auto usage = [&] {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return 2;
    };
    int day = 0;
    // The length is tested as well as the number: "2025401" is a whole number but has seven
    // characters. Without --date, day stays 0.
    if (parser.isSet(date) &&
        (parser.value(date).size() != 8 || !wholeNumber(parser.value(date), day))) {
        err(QStringLiteral("mirasel-gtfs: --date takes YYYYMMDD"));
        return 2;
    }
    // Handled before the import options are looked at, so of all the options only --date has an
    // effect on list.
    if (args.size() == 2 && args[0] == QLatin1String("list"))
        return list(args[1], day);
    if (args.size() != 2 || args[0] != QLatin1String("import"))
        return usage();

    GtfsImport::Options options;
    options.route = parser.value(route);
    options.trip = parser.value(trip);
    options.date = day;
    options.keito = parser.value(keito);
    options.dropParen = parser.isSet(dropParen);
    options.licence = parser.value(licence);
    options.noFares = parser.isSet(noFares);
    // --trip can stand in for --route, since it names the stops by itself; the other two have no
    // replacement.
    if ((options.route.isEmpty() && options.trip.isEmpty()) || options.keito.isEmpty() ||
        !parser.isSet(outDir)) {
        err(QStringLiteral("mirasel-gtfs: import needs --route (or --trip), --keito and --out"));
        return 2;
    }
    // --from and --to have no default, so their value is empty when they are absent and would fail
    // the number test; they are parsed only when set and otherwise keep what Options starts with.
    if (!wholeNumber(parser.value(pattern), options.pattern) ||
        (parser.isSet(from) && !wholeNumber(parser.value(from), options.from)) ||
        (parser.isSet(to) && !wholeNumber(parser.value(to), options.to))) {
        err(QStringLiteral("mirasel-gtfs: --pattern, --from and --to take whole numbers"));
        return 2;
    }
    // "auto" is accepted but assigns nothing: what Options starts with stands. The same goes for
    // "hybrid" and "1" in the two choices below, so changing a default in Options changes what
    // these words do.
    const QString m = parser.value(merge);
    if (m == QLatin1String("on"))
        options.merge = GtfsImport::Merge::On;
    else if (m == QLatin1String("off"))
        options.merge = GtfsImport::Merge::Off;
    else if (m != QLatin1String("auto"))
        return usage();
    const QString s = parser.value(speech);
    if (s == QLatin1String("kana"))
        options.speech = GtfsImport::Speech::Kana;
    else if (s == QLatin1String("kanji"))
        options.speech = GtfsImport::Speech::Kanji;
    else if (s != QLatin1String("hybrid"))
        return usage();
    const QString nb = parser.value(numbering);
    if (nb == QLatin1String("0"))
        options.numbering = GtfsImport::Numbering::Zero;
    else if (nb == QLatin1String("none"))
        options.numbering = GtfsImport::Numbering::None;
    else if (nb != QLatin1String("1"))
        return usage();

    // The engine is asked only for hybrid. Its absence is reported but is no error: the import
    // goes on without machineReadings, and the summary at the end tells the two cases apart by it.
    if (options.speech == GtfsImport::Speech::Hybrid) {
        options.machineReadings = GtfsImport::openJTalkReadings();
        if (!options.machineReadings)
            err(QStringLiteral("mirasel-gtfs: Open JTalk is not installed; every name with a "
                               "reading is spoken from it"));
    }

    // What an import killed while writing into the folder left is finished first, whether
    // or not this one gets as far as writing.
    if (QDir(parser.value(outDir)).exists())
        GtfsImport::recoverFolder(parser.value(outDir));
    GtfsFeed::Feed feed;
    QString error;
    GtfsFeed::Progress progress;
    progress.cancel = &stopAsked;
    // One of the two may be empty, as either --route or --trip is enough to get here.
    progress.faresOfRoute = options.route;
    progress.faresOfTrip = options.trip;
    const QString nothing = QStringLiteral("nothing written");
    if (!GtfsFeed::load(args[1], GtfsFeed::Part::All, feed, error, progress,
                        parser.isSet(strict) ? GtfsFeed::Damaged::Stop : GtfsFeed::Damaged::Skip)) {
        if (stopAsked)
            return stopped(nothing);
        err(error);
        return 1;
    }
    options.cancel = &stopAsked;
    const GtfsImport::Result result = GtfsImport::build(feed, options);
    // Looked at before the result is used, because a build that was told to stop may have handed
    // back an unfinished one.
    if (stopAsked)
        return stopped(nothing);
    // Printed before result.ok is tested, so a failed build shows its warnings too, ahead of the
    // error.
    for (const QString &line : GtfsImport::summarise(result.warnings, GtfsImport::Language::English,
                                                     parser.isSet(verbose)))
        err(line);
    if (!result.ok) {
        err(QStringLiteral("mirasel-gtfs: %1").arg(result.error));
        return 1;
    }
    const QString dir = parser.value(outDir);
    // Makes missing parent folders as well and succeeds when the folder is already there. It is
    // left until the build has succeeded, so a refused feed does not leave an empty folder behind.
    if (!QDir().mkpath(dir)) {
        err(QStringLiteral("mirasel-gtfs: cannot make the folder %1").arg(dir));
        return 2;
    }
    // The last look before writing: from here on a first signal no longer prevents the files, it
    // only changes the message and the exit status.
    if (stopAsked)
        return stopped(nothing);
    if (!GtfsImport::write(result, dir, error)) {
        err(QStringLiteral("mirasel-gtfs: %1").arg(error));
        return 2;
    }
    if (stopAsked)
        return stopped(QStringLiteral("the route's files were written whole before it"));
    // asKana and respelled count only names that are also in fromReading: with 10 names, 8 of them
    // from their reading and 3 of those spoken as the reading itself, the line says 8 of 10 and 3
    // given as kana.
    int fromReading = 0, asKana = 0, respelled = 0;
    QStringList misvoiced;
    for (const GtfsImport::StopName &name : result.names) {
        fromReading += name.fromReading ? 1 : 0;
        asKana += name.fromReading && name.spoken == name.reading ? 1 : 0;
        // Found by comparing the flag's whole text, so this wording and the one the import sets
        // have to change together.
        respelled += name.fromReading &&
                             name.flags.contains(QStringLiteral("respelled to be voiced as read"))
                         ? 1
                         : 0;
        // A name without a reading is neither counted nor listed, so the lines below can be fewer
        // than the names missing from the count. The three texts go into one arg() call, so a "%1"
        // inside a name is not taken for a place to fill.
        if (!name.reading.isEmpty() && !name.fromReading)
            misvoiced << QStringLiteral("%1 (%2: %3)").arg(name.name, name.reading, name.voiced);
    }
    // What is counted is what the engine says inside the announcement, where it was asked.
    if (options.machineReadings)
        out(QStringLiteral(
                "%1 stops, %2 ticket numbers%3; %4 of %5 names voiced as their "
                "readings say, heard in the announcement (%6 given as kana, %7 respelled "
                "so)")
                .arg(result.rows.size())
                .arg(result.tickets)
                .arg(result.merged ? QStringLiteral(" (merged)") : QString())
                .arg(fromReading)
                .arg(result.names.size())
                .arg(asKana)
                .arg(respelled));
    else
        out(QStringLiteral("%1 stops, %2 ticket numbers%3; %4 of %5 names given their readings "
                           "(not heard: no Open JTalk)")
                .arg(result.rows.size())
                .arg(result.tickets)
                .arg(result.merged ? QStringLiteral(" (merged)") : QString())
                .arg(fromReading)
                .arg(result.names.size()));
    for (const QString &name : std::as_const(misvoiced))
        out(QStringLiteral("not voiced as read: %1").arg(name));
    // A relative --out such as "." is turned into the full path, since the user enters it in a
    // program that may run in another folder.
    const QString folder = QDir(dir).absolutePath();
    out(QStringLiteral(
            "to ride it: 設定... → 運賃データと放送用データ → 運賃データ(*.hy3)のあるフォ"
            "ルダー and 放送用データ(*****Tp.csv)のあるフォルダー: %1")
            .arg(folder));
    for (const QString &line : result.settings)
        out(line);
    out(QStringLiteral("then 系統 %1, 区間 1 on the keypad and リセット").arg(result.baseName));
    return 0;
}
