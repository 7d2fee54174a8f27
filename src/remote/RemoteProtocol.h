#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// The remote-control line protocol (docs/remote-control.md): one command per line of
// UTF-8 text ended by LF (a CR before it is dropped), one answer line per command.
namespace RemoteProtocol {

// Longest line accepted, without its LF. A longer line is refused as a whole.
constexpr int MaxLineBytes = 256;

enum class Command {
    Route,    // route R S: keypad entry of route R and section S, then reset
    Next,     // data forward
    Back,     // data back
    TapeNext, // announcement forward
    TapeBack, // announcement back
    TapeStop, // announcement stop
    Clear,    // display clear pressed (on) or released (off)
    Night,    // late-night fares on or off
    Backlight,
    State,   // one JSON line of the board's state
    Watch,   // the state now and again at every change
    Ride,    // ride timetable|nmea|gps|pause|resume|stop …
    Request, // the stop request (降車ボタン)
};

enum class RideVerb { Timetable, Nmea, Gps, Pause, Resume, Stop };

struct Request
{
    Command command = Command::State;
    QString route;     // Route: 1..5 digits
    QString section;   // Route: 1..3 digits
    bool on = false;   // Clear, Night
    int backlight = 0; // Backlight: 0 off, 1 on1, 2 on2
    RideVerb ride = RideVerb::Stop;
    QString target; // Ride: the trip (id or HH:MM), the NMEA file, or HOST[:PORT] (may be empty)
    int speed = 1;  // Ride timetable and nmea: 1, 2, 5, 10, 30 or 60
};

// A refused line: the text that follows "error " on the answer line.
struct Refusal
{
    QString reason;
};

// Parses one line (without its LF). Words are separated by blanks; commands and their
// keywords compare without regard to case.
std::variant<Request, Refusal> parse(const QByteArray &line);

// The line asks and changes nothing (state, watch), so it may be answered at any time.
bool onlyAsks(const QByteArray &line);

// What the board shows, for the state and watch answers.
struct BoardState
{
    QString route;       // the route text of the last reset, empty before one
    int section = 0;     // the section of the last reset
    int row = 0;         // the row on the display, 0 before the first reset
    QString stop;        // the stop name of that row
    QStringList fares;   // the fares of tickets 1..N as they show (empty text for a blank)
    QStringList tickets; // the board's ticket-number labels
    int page = 1;        // the page of fares on the cells, from 1
    bool night = false;
    bool clear = false;
    int backlight = 0;
    bool ready = false; // stepping possible (a route has been set)
    // The ride: mode "off", "timetable" or "gps".
    struct Ride
    {
        QString mode = QStringLiteral("off");
        QString trip;
        int speed = 1;
        bool paused = false;
        QString next;     // the next stop's name, empty at the terminus
        int seconds = -1; // to the next stop, timetable rides
        int metres = -1;  // to the next stop, GPS rides
        bool requested = false;
        QString gps; // GPS rides: "fix", "nofix", "offroute", "wrongway"
    } ride;
};

// One line of compact JSON, without the LF.
QByteArray stateLine(const BoardState &state);

// The answer lines.
QByteArray okLine();
QByteArray errorLine(const QString &reason);

// Splits incoming bytes into lines and refuses those that are too long. Bytes are kept
// only up to MaxLineBytes, so a peer that never sends a LF cannot make it grow.
class LineSplitter
{
public:
    struct Line
    {
        QByteArray text;
        bool tooLong = false;
    };
    // Feeds bytes and returns the lines they complete, in order.
    QList<Line> feed(const QByteArray &bytes);
    // Bytes of a line have come without its end.
    bool holdsPartLine() const { return !m_pending.isEmpty() || m_overflow; }

private:
    QByteArray m_pending;
    bool m_overflow = false;
};

} // namespace RemoteProtocol
