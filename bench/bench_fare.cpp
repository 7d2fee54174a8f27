/*
 * Times the reading of the 301-stop fare file in two ways: readHy3 on bytes already in memory,
 * then LoadFareFile on the same bytes from disk.
 */
#include "BenchRoute.h"
#include "BenchStats.h"
#include "base/ApiLib.h"
#include "fare/Hy3Reader.h"
#include "fare/RouteLoader.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray bytes = fullRoute();
    std::printf("301-row fare file: %lld bytes\n", static_cast<long long>(bytes.size()));

    // A volatile sum uses each result, so the compiler can't drop the parse as dead work.
    volatile qsizetype sink = 0;
    benchPrint("readHy3, 301 rows from memory", 500,
               [&] { sink = sink + qsizetype(DataIo::readHy3(bytes).rows.size()); });

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("301.hy3"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return 1;
    // Closing flushes QFile's buffer, so the loader finds the whole file.
    f.close();
    DataIo::FareTable table;
    table.nKukan = 1;
    benchPrint("LoadFareFile, 301 rows from disk into the table", 500, [&] {
        if (DataIo::LoadFareFile(table, path).status != DataIo::LoadStatus::Ok)
            std::abort();
    });
    return 0;
}
