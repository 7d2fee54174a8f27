#pragma once

#include "base/SafeWrite.h"

#include <QColor>
#include <QString>

// What the program keeps between runs beyond the unit itself: the board's zoom and full
// screen, its size and paging, and the recording choices. It lives in a file of its own beside the
// settings file (whose layout is fixed), as text: "<base name>.board.ini".
struct BoardSettings
{
    int zoom = 1;                      // 1..4
    bool fullScreen = false;           // full screen at the last exit
    QString screen;                    // name of the screen for full screen; empty = primary
    QColor surround{0x00, 0xB1, 0x40}; // around the full-screen board (chroma green)
    int recordFps = 30;                // 30 or 60
    QString recordFormat = QStringLiteral("mp4"); // or "webm"
    QString recordFolder;                         // where stills and recordings go; empty = default
    // The board as built for a route: how many fare columns the route's tickets use (6..140;
    // more than the board's cells page through them), seconds a page stays (1..10), digits
    // per fare cell (3 or 4) and rows of cells (1..3).
    int fareColumns = 6;
    int pageSeconds = 3;
    int fareDigits = 3;
    int rows = 1;
    // A board wider than the unit's: the stop-name strip widens with it (a name of more
    // characters stands still), and the cells past the route's last ticket are left off
    // (the unit leaves them standing as unlit 8s without a number).
    bool wideStrip = false;
    bool hideUnusedCells = false;
    // The strip alternates the stop's Japanese name with its English one (K-names.csv), each
    // shown for englishSeconds (1..30) or, when it scrolls, one whole pass.
    bool englishStrip = false;
    int englishSeconds = 4;
    static constexpr int MaxEnglishSeconds = 30;
    // Rides: gpsd's host and port, where 次止まります lights on the board (RequestLamp), the
    // seconds an unattended loop waits at the terminus (-1: no loop), and the chance in
    // percent of a stop request at each stop of a timetable ride.
    QString gpsd = QStringLiteral("localhost:2947");
    enum class RequestLamp { Strip, Bottom, Hidden };
    RequestLamp requestLamp = RequestLamp::Strip;
    int loopSeconds = -1;
    int requestChance = 0;
    static constexpr int MaxLoopSeconds = 3600;

    // The enlargements the board takes, by whole factors.
    static constexpr int MinZoom = 1;
    static constexpr int MaxZoom = 4;
    // The ends of the board's shape.
    static constexpr int MinFareColumns = 6;
    static constexpr int MaxFareColumns = 140;
    static constexpr int MaxPageSeconds = 10;
    static constexpr int MaxRows = 3;
    // A row holds the unit's six cells; a wide board of four-digit cells grows by four whole
    // cells a row, so that three rows show 30 tickets at once.
    static constexpr int CellsPerRow = 6;
    static constexpr int WideCellsPerRow = 10;
    static constexpr int MaxCells = WideCellsPerRow * MaxRows;
    static constexpr int cellsPerRow(int rows, int fareDigits)
    {
        return rows > 1 && fareDigits == 4 ? WideCellsPerRow : CellsPerRow;
    }
    int cellsPerRow() const { return cellsPerRow(rows, fareDigits); }
    // The fare cells on the board at once.
    int cells() const { return cellsPerRow() * rows; }

    bool operator==(const BoardSettings &) const = default;
    // The same shape (fare columns, page seconds, fare digits, rows, strip and unused cells).
    bool sameShape(const BoardSettings &other) const;

    // The file beside settingsFile (the .in4): same folder, same base name.
    static QString pathBeside(const QString &settingsFile);
    // Missing or unreadable values keep their defaults; values out of range are corrected.
    static BoardSettings load(const QString &path);
    // Written to a temporary file and renamed over the old one; false when it failed.
    bool save(const QString &path, SafeWrite::Error *error = nullptr) const;
};
