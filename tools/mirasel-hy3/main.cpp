/*
 * Converts in either direction between CSV text and .hy3 bytes. main picks build or dump from the
 * command line; each reads its whole input into memory, passes it to Hy3Csv and writes a result
 * only if no problem was reported. Messages go to stderr, so a dump sent to standard output can be
 * piped without them mixing in. Both commands return 0 on success, 1 when the content is refused
 * and 2 when a file cannot be read or written.
 */
#include "base/SafeWrite.h"
#include "fare/Hy3Csv.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

void err(const QString &text)
{
    // The text goes in as an argument, not as the format, so a % in a file name is printed
    // literally.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

bool readFile(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Both values go into one arg call: chained calls would replace a "%2" that occurs in the
        // path itself.
        err(QStringLiteral("mirasel-hy3: cannot read %1: %2").arg(path, file.errorString()));
        return false;
    }
    bytes = file.readAll();
    return true;
}

// Writes through a temporary file, so that a failure (a full disk) leaves an older file
// untouched.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    SafeWrite::Error error;
    if (!SafeWrite::writeFile(path, bytes, &error)) {
        err(QStringLiteral("mirasel-hy3: cannot write %1").arg(error.describe()));
        return false;
    }
    return true;
}

int build(const QString &csvPath, const QString &hy3Path, Hy3Csv::CsvEncoding encoding)
{
    QByteArray csv;
    if (!readFile(csvPath, csv))
        return 2;
    const Hy3Csv::ParseResult parsed = Hy3Csv::parseCsv(csv, encoding);
    // The encoding comes from the result, not from the request, and is printed ahead of the
    // problems, since a wrong choice can be what causes them.
    err(QStringLiteral("mirasel-hy3: %1 read as %2")
            .arg(csvPath, Hy3Csv::encodingName(parsed.encoding)));
    // Warnings are shown even if the parse failed, and do not affect the exit code.
    for (const Hy3Csv::Problem &p : parsed.warnings)
        err(Hy3Csv::describe(csvPath, p, true));
    // One problem refuses the whole CSV. Returning here leaves an existing .hy3 as it was and
    // keeps encodeHy3 to rows that parseCsv accepted.
    if (!parsed.ok()) {
        for (const Hy3Csv::Problem &p : parsed.problems)
            err(Hy3Csv::describe(csvPath, p));
        err(QStringLiteral("mirasel-hy3: %1 not written").arg(hy3Path));
        return 1;
    }
    return writeFile(hy3Path, Hy3Csv::encodeHy3(parsed.rows)) ? 0 : 2;
}

int dump(const QString &hy3Path, const QString &csvPath)
{
    QByteArray hy3;
    if (!readFile(hy3Path, hy3))
        return 2;
    const Hy3Csv::DumpResult dumped = Hy3Csv::dumpCsv(hy3);
    for (const Hy3Csv::Problem &p : dumped.warnings)
        err(Hy3Csv::describe(hy3Path, p, true));
    if (!dumped.ok()) {
        for (const Hy3Csv::Problem &p : dumped.problems)
            err(Hy3Csv::describe(hy3Path, p));
        return 1;
    }
    // An empty path stands for standard output; main passes one when the second file is left out.
    if (csvPath.isEmpty()) {
        std::fwrite(dumped.csv.constData(), 1, std::size_t(dumped.csv.size()), stdout);
        // Flushing now lets a failure to write out the buffered rest become exit code 2; at
        // program exit it would come too late.
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    return writeFile(csvPath, dumped.csv) ? 0 : 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mirasel-hy3"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MIRASEL_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Converts between ミラセル fare data files (.hy3) and CSV.\n"
        "\n"
        "Commands:\n"
        "  build STOPS.csv ROUTE.hy3\n"
        "                      writes a fare data file from CSV: one stop per line, the\n"
        "                      stop name, the ticket number issued there, then up to 150\n"
        "                      data columns (columns 1..6 are the fares of the six fare\n"
        "                      cells; missing columns are 0). Lines starting with # and\n"
        "                      blank lines are skipped; quote a field with \" to hold a\n"
        "                      comma or a line break. The CSV may be UTF-8 or Shift-JIS\n"
        "                      (as Japanese spreadsheet programs save it); look-alike\n"
        "                      characters such as 〜 and − are written as their Shift-JIS\n"
        "                      forms ～ and －, with a warning each.\n"
        "  dump ROUTE.hy3 [STOPS.csv]\n"
        "                      writes the CSV (UTF-8) of a fare data file, to standard\n"
        "                      output when no file is given."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption encodingOption(
        QStringLiteral("encoding"),
        QStringLiteral("Encoding of the CSV that build reads: auto (the default), utf-8 or "
                       "cp932 (Shift-JIS)."),
        QStringLiteral("name"), QStringLiteral("auto"));
    parser.addOption(encodingOption);
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("build <stops.csv> <route.hy3>, or "
                                                "dump <route.hy3> [<stops.csv>]"));
    // Ends the program itself for --help, --version or an unknown option, so the name, version and
    // options must be set before it.
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    // value(0) gives an empty string when there are no arguments, where args[0] would be out of
    // range.
    const QString command = args.value(0);
    // The count includes the command: "build a.csv b.hy3" makes 3.
    if (command == QLatin1String("build") && args.size() == 3) {
        // Lower-casing lets "UTF-8" match; without the option the parser returns its default,
        // "auto", which keeps the value set below.
        const QString name = parser.value(encodingOption).toLower();
        Hy3Csv::CsvEncoding encoding = Hy3Csv::CsvEncoding::Auto;
        if (name == QLatin1String("utf-8") || name == QLatin1String("utf8")) {
            encoding = Hy3Csv::CsvEncoding::Utf8;
        } else if (name == QLatin1String("cp932") || name == QLatin1String("shift-jis") ||
                   name == QLatin1String("sjis")) {
            encoding = Hy3Csv::CsvEncoding::Cp932;
        } else if (name != QLatin1String("auto")) {
            err(QStringLiteral("mirasel-hy3: unknown encoding \"%1\" (auto, utf-8 or cp932)")
                    .arg(name));
            return 2;
        }
        return build(args[1], args[2], encoding);
    }
    // --encoding is not looked at here, so dump accepts it without effect.
    if (command == QLatin1String("dump") && (args.size() == 2 || args.size() == 3))
        return dump(args[1], args.value(2));
    // Reached by an unknown command or a wrong count, such as "build a.csv" with 2 arguments.
    std::fputs(qPrintable(parser.helpText()), stderr);
    return 2;
}
