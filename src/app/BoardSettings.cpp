/*
 * Keeps the board and recording choices in an INI file named after another settings file and
 * placed beside it. Loading starts from the defaults and brings the numbers and the format into
 * their permitted values. Saving fills a temporary file first and lets it take the old one's place
 * only once it was written without error.
 */
#include "app/BoardSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <cstdio>

// Only the last suffix is dropped: a.b.ini gives a.b.board.ini in the same folder.
QString BoardSettings::pathBeside(const QString &settingsFile)
{
    const QFileInfo in4(settingsFile);
    return in4.dir().filePath(in4.completeBaseName() + QStringLiteral(".board.ini"));
}

BoardSettings BoardSettings::load(const QString &path)
{
    BoardSettings b;
    if (!QFileInfo(path).isFile())
        return b;
    const QSettings s(path, QSettings::IniFormat);
    b.zoom = std::clamp(s.value(QStringLiteral("Board/Zoom"), b.zoom).toInt(), 1, 4);
    b.fullScreen = s.value(QStringLiteral("Board/FullScreen"), false).toBool();
    b.screen = s.value(QStringLiteral("Board/Screen")).toString();
    const QColor surround(s.value(QStringLiteral("Board/Surround")).toString());
    // A missing or unreadable colour gives an invalid QColor, and the default stays.
    if (surround.isValid())
        b.surround = surround;
    // A value that is no number keeps the default; a number out of range takes the nearest end.
    const auto number = [&s](const char *key, int fallback, int low, int high) {
        // ok is false for a missing key too, which also gives the fallback. With limits 1 to 10, a
        // stored 25 becomes 10.
        bool ok = false;
        const int v = s.value(QLatin1String(key)).toInt(&ok);
        return ok ? std::clamp(v, low, high) : fallback;
    };
    b.fareColumns = number("Board/FareColumns", b.fareColumns, 6, 140);
    b.pageSeconds = number("Board/PageSeconds", b.pageSeconds, 1, 10);
    b.fareDigits = number("Board/FareDigits", b.fareDigits, 3, 4);
    b.rows = number("Board/Rows", b.rows, 1, 3);
    const int fps = s.value(QStringLiteral("Recording/Fps"), b.recordFps).toInt();
    // Any rate but 60 becomes 30, even 59 or 120.
    b.recordFps = fps == 60 ? 60 : 30;
    const QString format = s.value(QStringLiteral("Recording/Format")).toString().toLower();
    b.recordFormat = format == u"webm" ? format : QStringLiteral("mp4");
    b.recordFolder = s.value(QStringLiteral("Recording/Folder")).toString();
    return b;
}

bool BoardSettings::save(const QString &path) const
{
    // QSettings writes in place; it writes a copy here that is then put over the old file.
    const QString temp = path + QStringLiteral(".new");
    // QSettings merges into an existing file, so entries of a leftover copy would be carried over.
    QFile::remove(temp);
    {
        QSettings s(temp, QSettings::IniFormat);
        s.setValue(QStringLiteral("Board/Zoom"), zoom);
        s.setValue(QStringLiteral("Board/FullScreen"), fullScreen);
        s.setValue(QStringLiteral("Board/Screen"), screen);
        s.setValue(QStringLiteral("Board/Surround"), surround.name(QColor::HexRgb));
        s.setValue(QStringLiteral("Board/FareColumns"), fareColumns);
        s.setValue(QStringLiteral("Board/PageSeconds"), pageSeconds);
        s.setValue(QStringLiteral("Board/FareDigits"), fareDigits);
        s.setValue(QStringLiteral("Board/Rows"), rows);
        s.setValue(QStringLiteral("Recording/Fps"), recordFps);
        s.setValue(QStringLiteral("Recording/Format"),
                   recordFormat.isEmpty() ? QStringLiteral("mp4") : recordFormat);
        s.setValue(QStringLiteral("Recording/Folder"), recordFolder);
        // Writes now, so that status() reports a failure before the old file is touched. The block
        // then ends the QSettings object ahead of the rename.
        s.sync();
        if (s.status() != QSettings::NoError)
            return false;
    }
    // rename() replaces the old file in one step, so a failed save never loses it.
    return std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) ==
           0;
}
