#pragma once

#include <QString>
#include <QStringList>

class Form1;
class QCommandLineParser;

// A ride asked for on the command line, for a run nobody attends (a video of a whole trip,
// a board in a shop window):
//   mirasel --ride K --trip 08:05 --speed 10 --record FILE --quit-at-end
namespace RideCommandLine {

struct Args
{
    QString route;    // --ride K
    QString trip;     // --trip ID or HH:MM
    QString nmea;     // --nmea FILE instead of a trip
    bool gps = false; // --gps [HOST:PORT] instead of a trip
    QString gpsd;
    int speed = 1;  // --speed
    QString record; // --record FILE
    bool quitAtEnd = false;
    int loopSeconds = -1; // --loop SECONDS
    bool any() const { return !route.isEmpty(); }
};

// The options, for the parser that also answers --help.
void addOptions(QCommandLineParser &parser);
// What the arguments ask; false, with why, when they are wrong.
bool read(const QCommandLineParser &parser, Args &args, QString &why);
// Runs it once the windows are up: the route's reset, the recording, the ride, and the end
// of the run at the terminus. What fails is said on standard error; with --quit-at-end
// the program then ends with status 1.
void start(Form1 &display, const Args &args);

} // namespace RideCommandLine
