/*
 * Works out which files on disk belong to a route's base name and answers from their presence and
 * content; nothing is written. One helper fixes the four paths, and the presence check, the
 * description and the search for a free number all go through it, so they agree on what occupies a
 * number.
 */
#include "import/RouteFiles.h"

#include "base/ApiLib.h"
#include "fare/Hy3Reader.h"
#include "sound/TapeFile.h"

#include <QFile>
#include <QStringList>

#include <algorithm>

namespace RouteFiles {

namespace {

// A fare file of a route is small (301 rows at most); anything far larger is not one.
constexpr qint64 MaxReadBytes = 4 * 1024 * 1024;

// The order is relied on: describe() takes index 0 as the .hy3 and index 1 as the .csv.
QStringList paths(const QString &fareDir, const QString &tapeDir, const QString &baseName)
{
    return {ApiLib::JoinPath(fareDir, baseName + QStringLiteral(".hy3")),
            ApiLib::JoinPath(fareDir, baseName + QStringLiteral(".csv")),
            mdlM_Tape::TapeFilePath(tapeDir, baseName),
            ApiLib::JoinPath(fareDir, baseName + QStringLiteral("-review.csv"))};
}

// A file that does not open gives an empty array, so describe() treats it like one without
// content.
QByteArray head(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(bytes);
}

} // namespace

bool taken(const QString &fareDir, const QString &tapeDir, const QString &baseName)
{
    for (const QString &path : paths(fareDir, tapeDir, baseName))
        if (QFile::exists(path))
            return true;
    return false;
}

QString describe(const QString &fareDir, const QString &tapeDir, const QString &baseName)
{
    QStringList parts;
    const QStringList all = paths(fareDir, tapeDir, baseName);
    // An imported route names itself in the first line of its CSV.
    const QByteArray csv = head(all[1], 1024);
    if (csv.startsWith("# ")) {
        const qsizetype end = csv.indexOf('\n');
        // The mark "# " takes two bytes, hence the length end - 2; with no newline in the bytes
        // read, -1 takes all that is left.
        parts << QString::fromUtf8(csv.mid(2, end < 0 ? -1 : end - 2)).trimmed();
    }
    if (QFile::exists(all[0])) {
        const DataIo::Hy3Data data = DataIo::readHy3(head(all[0], MaxReadBytes));
        if (data.status == DataIo::Hy3Status::Ok && !data.rows.empty())
            parts << QStringLiteral("%1 → %2、%3 停留所")
                         .arg(data.rows.front().strChimei, data.rows.back().strChimei)
                         .arg(data.rows.size());
        else
            parts << QStringLiteral("読めない運賃データ");
    }
    QStringList names;
    for (const QString &path : all)
        if (QFile::exists(path))
            names << path.section(u'/', -1);
    parts << names.join(QStringLiteral("、"));
    return parts.join(QStringLiteral("。"));
}

QString nextFree(const QString &fareDir, const QString &tapeDir, int keito)
{
    // A negative keito starts the search at 1; 12 tries 13 first, and lower gaps are not looked
    // at.
    for (int k = std::max(keito, 0) + 1; k <= 99999; ++k)
        if (!taken(fareDir, tapeDir, QString::number(k)))
            return QString::number(k);
    return QString();
}

} // namespace RouteFiles
