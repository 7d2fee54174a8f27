#include "BenchStats.h"
#include "app/ApiLib.h"
#include "fare/Hy3Reader.h"
#include "fare/RouteLoader.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

void put16(QByteArray &out, int v)
{
    const auto u = static_cast<quint16>(static_cast<qint16>(v));
    out.append(char(u & 0xFF));
    out.append(char(u >> 8));
}

// 301 stops with Japanese names of 10 to 24 characters and every column used.
QByteArray fullRoute()
{
    QByteArray f;
    put16(f, 301);
    for (int e = 1; e <= 301; ++e) {
        const QByteArray name =
            ApiLib::toSjis(QStringLiteral("市立総合医療センター前%1").arg(e).repeated(1 + e % 2));
        put16(f, int(name.size()));
        f += name;
        put16(f, e);
        for (int k = 1; k <= 150; ++k)
            put16(f, 170 + 10 * ((e + k) % 40));
    }
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QByteArray bytes = fullRoute();
    std::printf("301-row fare file: %lld bytes\n", static_cast<long long>(bytes.size()));

    volatile qsizetype sink = 0;
    benchPrint("readHy3, 301 rows from memory", 500,
               [&] { sink = sink + qsizetype(DataIo::readHy3(bytes).rows.size()); });

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("301.hy3"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return 1;
    f.close();
    DataIo::FareTable table;
    table.nKukan = 1;
    benchPrint("LoadFareFile, 301 rows from disk into the table", 500, [&] {
        if (DataIo::LoadFareFile(table, path).status != DataIo::LoadStatus::Ok)
            std::abort();
    });
    return 0;
}
