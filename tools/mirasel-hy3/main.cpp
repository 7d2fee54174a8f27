#include "mirasel-hy3/Hy3Csv.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace {

const char *const Usage =
    "usage: mirasel-hy3 build <stops.csv> <route.hy3>\n"
    "       mirasel-hy3 dump <route.hy3> [<stops.csv>]\n"
    "\n"
    "build  writes a fare data file from UTF-8 CSV: one stop per line, the stop name,\n"
    "       the ticket number issued there, then up to 150 data columns (columns 1..6 are\n"
    "       the fares of the six fare cells; missing columns are 0). Lines starting with #\n"
    "       and blank lines are skipped; quote a field with \" to hold a comma.\n"
    "dump   writes the CSV of a fare data file (to standard output when no file is given).\n";

void err(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

bool readFile(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("mirasel-hy3: cannot read %1: %2").arg(path, file.errorString()));
        return false;
    }
    bytes = file.readAll();
    return true;
}

// Writes through a temporary file, so that a failure leaves an older file untouched.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        err(QStringLiteral("mirasel-hy3: cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

int build(const QString &csvPath, const QString &hy3Path)
{
    QByteArray csv;
    if (!readFile(csvPath, csv))
        return 2;
    const Hy3Csv::ParseResult parsed = Hy3Csv::parseCsv(csv);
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
        err(Hy3Csv::describe(hy3Path, p));
    if (!dumped.ok()) {
        for (const Hy3Csv::Problem &p : dumped.problems)
            err(Hy3Csv::describe(hy3Path, p));
        return 1;
    }
    if (csvPath.isEmpty()) {
        std::fwrite(dumped.csv.constData(), 1, std::size_t(dumped.csv.size()), stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    return writeFile(csvPath, dumped.csv) ? 0 : 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("build"))
        return build(args[2], args[3]);
    if ((args.size() == 3 || args.size() == 4) && args[1] == QLatin1String("dump"))
        return dump(args[2], args.value(3));
    std::fputs(Usage, args.size() > 1 &&
                              (args[1] == QLatin1String("-h") || args[1] == QLatin1String("--help"))
                          ? stdout
                          : stderr);
    return args.size() > 1 && (args[1] == QLatin1String("-h") || args[1] == QLatin1String("--help"))
               ? 0
               : 2;
}
