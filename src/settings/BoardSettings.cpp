/*
 * Turns the board's settings into an ini text and back, with SmallIni doing the reading and
 * writing. load starts from the defaults declared in the struct and replaces them key by key,
 * correcting each number as it goes. save writes the fields as they stand, so a value out of range
 * is corrected at the next load. The two share nothing but the key names and the words for flags
 * and choices, which must be changed in both together.
 */
#include "settings/BoardSettings.h"

#include "base/SmallIni.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

// The last suffix is dropped and the rest of the name kept: "bus.east.in4" gives
// "bus.east.board.ini" in the same folder.
QString BoardSettings::pathBeside(const QString &settingsFile)
{
    const QFileInfo in4(settingsFile);
    return in4.dir().filePath(in4.completeBaseName() + QStringLiteral(".board.ini"));
}

// Unlike the defaulted operator==, this compares a list kept by hand, so a new field that affects
// the shape must be added here too. A difference in zoom, colour or the English strip still counts
// as the same shape.
bool BoardSettings::sameShape(const BoardSettings &other) const
{
    return fareColumns == other.fareColumns && pageSeconds == other.pageSeconds &&
           fareDigits == other.fareDigits && rows == other.rows && wideStrip == other.wideStrip &&
           hideUnusedCells == other.hideUnusedCells;
}

BoardSettings BoardSettings::load(const QString &path)
{
    BoardSettings b;
    const SmallIni s = SmallIni::read(path);
    b.zoom = std::clamp(s.integer(QStringLiteral("Board/Zoom"), b.zoom), MinZoom, MaxZoom);
    b.fullScreen = s.flag(QStringLiteral("Board/FullScreen"), false);
    b.screen = s.text(QStringLiteral("Board/Screen"));
    const QColor surround(s.text(QStringLiteral("Board/Surround")));
    // A missing or unreadable colour text makes an invalid QColor, and the default surround then
    // stays.
    if (surround.isValid())
        b.surround = surround;
    // A value that is no number keeps the default; a number out of range takes the nearest end.
    const auto number = [&s](const char *key, int fallback, int low, int high) {
        // With FareDigits, a stored 5 becomes 4 and a stored 1 becomes 3.
        return std::clamp(s.integer(QLatin1String(key), fallback), low, high);
    };
    b.fareColumns = number("Board/FareColumns", b.fareColumns, MinFareColumns, MaxFareColumns);
    b.pageSeconds = number("Board/PageSeconds", b.pageSeconds, 1, MaxPageSeconds);
    b.fareDigits = number("Board/FareDigits", b.fareDigits, 3, 4);
    b.rows = number("Board/Rows", b.rows, 1, MaxRows);
    b.wideStrip = s.flag(QStringLiteral("Board/WideStrip"), false);
    b.hideUnusedCells = s.flag(QStringLiteral("Board/HideUnusedCells"), false);
    b.englishStrip = s.flag(QStringLiteral("Strip/English"), false);
    b.englishSeconds = number("Strip/EnglishSeconds", b.englishSeconds, 1, MaxEnglishSeconds);
    const int fps = s.integer(QStringLiteral("Recording/Fps"), b.recordFps);
    // Not the nearest rate: anything but exactly 60 becomes 30, so 59 is read as 30.
    b.recordFps = fps == 60 ? 60 : 30;
    const QString format = s.text(QStringLiteral("Recording/Format")).toLower();
    b.recordFormat = format == u"webm" ? format : QStringLiteral("mp4");
    b.recordFolder = s.text(QStringLiteral("Recording/Folder"));
    // A blank entry counts as missing, so an emptied host comes back as the default at the next
    // load.
    if (const QString gpsd = s.text(QStringLiteral("Ride/Gpsd")).trimmed(); !gpsd.isEmpty())
        b.gpsd = gpsd;
    const QString lamp = s.text(QStringLiteral("Ride/RequestLamp")).toLower();
    // An unknown or missing word falls to Strip.
    b.requestLamp = lamp == u"bottom"   ? RequestLamp::Bottom
                    : lamp == u"hidden" ? RequestLamp::Hidden
                                        : RequestLamp::Strip;
    // The low end is -1 because that value means no loop; a stored -5 therefore also turns the
    // loop off, while 0 stays 0.
    b.loopSeconds = number("Ride/LoopSeconds", b.loopSeconds, -1, MaxLoopSeconds);
    b.requestChance = number("Ride/RequestChance", b.requestChance, 0, 100);
    s.reportIgnored();
    return b;
}

bool BoardSettings::save(const QString &path, SafeWrite::Error *error) const
{
    SmallIni s;
    s.set(QStringLiteral("Board/Zoom"), QString::number(zoom));
    s.set(QStringLiteral("Board/FullScreen"),
          fullScreen ? QStringLiteral("true") : QStringLiteral("false"));
    s.set(QStringLiteral("Board/Screen"), screen);
    // HexRgb gives "#rrggbb", which load's QColor constructor parses; any transparency is lost.
    s.set(QStringLiteral("Board/Surround"), surround.name(QColor::HexRgb));
    s.set(QStringLiteral("Board/FareColumns"), QString::number(fareColumns));
    s.set(QStringLiteral("Board/PageSeconds"), QString::number(pageSeconds));
    s.set(QStringLiteral("Board/FareDigits"), QString::number(fareDigits));
    s.set(QStringLiteral("Board/Rows"), QString::number(rows));
    s.set(QStringLiteral("Board/WideStrip"),
          wideStrip ? QStringLiteral("true") : QStringLiteral("false"));
    s.set(QStringLiteral("Board/HideUnusedCells"),
          hideUnusedCells ? QStringLiteral("true") : QStringLiteral("false"));
    // Written only when chosen, so that a file of a board without them stays as it was.
    if (englishStrip || englishSeconds != BoardSettings{}.englishSeconds) {
        // Both keys go out together: with the strip off but 7 seconds chosen, false and 7 are
        // written. When they are left out, load arrives at the same defaults, false and 4.
        s.set(QStringLiteral("Strip/English"),
              englishStrip ? QStringLiteral("true") : QStringLiteral("false"));
        s.set(QStringLiteral("Strip/EnglishSeconds"), QString::number(englishSeconds));
    }
    s.set(QStringLiteral("Recording/Fps"), QString::number(recordFps));
    s.set(QStringLiteral("Recording/Format"),
          recordFormat.isEmpty() ? QStringLiteral("mp4") : recordFormat);
    s.set(QStringLiteral("Recording/Folder"), recordFolder);
    s.set(QStringLiteral("Ride/Gpsd"), gpsd);
    s.set(QStringLiteral("Ride/RequestLamp"),
          requestLamp == RequestLamp::Bottom   ? QStringLiteral("bottom")
          : requestLamp == RequestLamp::Hidden ? QStringLiteral("hidden")
                                               : QStringLiteral("strip"));
    s.set(QStringLiteral("Ride/LoopSeconds"), QString::number(loopSeconds));
    s.set(QStringLiteral("Ride/RequestChance"), QString::number(requestChance));
    // Older saves went through "<file>.new" and QSettings' lock file beside it.
    const QString name = QFileInfo(path).fileName();
    // The leftover names are bare file names without a folder, built from this file's own name.
    return s.save(path,
                  {name + QStringLiteral(".new"), name + QStringLiteral(".new.lock"),
                   name + QStringLiteral(".lock")},
                  error);
}
