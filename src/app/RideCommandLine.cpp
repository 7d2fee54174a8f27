/*
 * Lets the program be started straight into a ride from the command line. addOptions() declares
 * the options before the parser runs, read() checks them and fills Args, and start() carries them
 * out on the window once the event loop is running. There it begins any recording, sets the route,
 * connects the end of the ride and then starts it. Messages go to standard error. With
 * --quit-at-end both the terminus and a failure lead to finish(), which closes a running recording
 * before the program exits with 0 or 1.
 */
#include "app/RideCommandLine.h"

#include "app/BoardRecorder.h"
#include "app/Form1.h"
#include "panel/frmCtl.h"
#include "settings/Settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

namespace RideCommandLine {

// read() looks the options up by these same names, so a name has to be changed in both places.
void addOptions(QCommandLineParser &parser)
{
    parser.addOption(
        {QStringLiteral("ride"), QStringLiteral("Set route K and ride it."), QStringLiteral("K")});
    parser.addOption(
        {QStringLiteral("trip"),
         QStringLiteral("The trip of the ride data to ride: its id, or HH:MM of its first "
                        "departure."),
         QStringLiteral("TRIP")});
    // The default is not given to the parser: without the option, read() leaves the speed Args
    // starts with.
    parser.addOption({QStringLiteral("speed"), QStringLiteral("1, 2, 5, 10, 30 or 60 (default 1)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("nmea"),
                      QStringLiteral("Ride by the positions of an NMEA log."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("gps"),
                      QStringLiteral("Ride by gpsd's positions (HOST:PORT, or \"-\" "
                                     "for the settings' gpsd)."),
                      QStringLiteral("HOST:PORT")});
    parser.addOption({QStringLiteral("record"),
                      QStringLiteral("Record the board and its sound into FILE "
                                     "(.mp4 or .webm)."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("loop"),
                      QStringLiteral("At the terminus wait SECONDS, then ride again."),
                      QStringLiteral("SECONDS")});
    parser.addOption(
        {QStringLiteral("quit-at-end"), QStringLiteral("End the program at the terminus.")});
}

// Returns true with an empty route when no ride was asked for. On false, why holds the message and
// args may be partly filled, so it should not be used.
bool read(const QCommandLineParser &parser, Args &args, QString &why)
{
    args = {};
    args.route = parser.value(QStringLiteral("ride"));
    args.trip = parser.value(QStringLiteral("trip"));
    args.nmea = parser.value(QStringLiteral("nmea"));
    args.gps = parser.isSet(QStringLiteral("gps"));
    args.gpsd = parser.value(QStringLiteral("gps"));
    // The option needs a value, so "-" stands for none. The address becomes empty while args.gps
    // still records that gpsd was chosen.
    if (args.gpsd == u"-")
        args.gpsd.clear();
    args.record = parser.value(QStringLiteral("record"));
    args.quitAtEnd = parser.isSet(QStringLiteral("quit-at-end"));
    // Speed and loop are tested by presence, as their values have not been checked yet.
    const bool rideOptions = !args.trip.isEmpty() || !args.nmea.isEmpty() || args.gps ||
                             !args.record.isEmpty() || args.quitAtEnd ||
                             parser.isSet(QStringLiteral("speed")) ||
                             parser.isSet(QStringLiteral("loop"));
    if (args.route.isEmpty()) {
        if (rideOptions) {
            why = QStringLiteral("--ride K names the route to ride");
            return false;
        }
        return true;
    }
    // The empty route was dealt with above, so this leaves 1 to 5 digits: "00123" passes, "12a"
    // and "123456" do not.
    if (args.route.size() > 5 ||
        args.route.contains(QRegularExpression(QStringLiteral("[^0-9]")))) {
        why = QStringLiteral("--ride takes a route of 1 to 5 digits, as the keypad does");
        return false;
    }
    // Counts the sources given: none makes 0, --trip with --gps makes 2, and both are refused.
    if (int(!args.trip.isEmpty()) + int(!args.nmea.isEmpty()) + int(args.gps) != 1) {
        why = QStringLiteral("--ride needs one of --trip, --nmea or --gps");
        return false;
    }
    if (parser.isSet(QStringLiteral("speed"))) {
        bool ok = false;
        args.speed = parser.value(QStringLiteral("speed")).toInt(&ok);
        // toInt() gives 0 for text that is no number; ok tells that apart from a number that is
        // not on the list.
        if (!ok || !RideRunner::speeds().contains(args.speed)) {
            why = QStringLiteral("--speed is 1, 2, 5, 10, 30 or 60");
            return false;
        }
    }
    if (parser.isSet(QStringLiteral("loop"))) {
        bool ok = false;
        args.loopSeconds = parser.value(QStringLiteral("loop")).toInt(&ok);
        // Zero is allowed and means riding again without a wait; start() treats 0 or more as a
        // loop.
        if (!ok || args.loopSeconds < 0 || args.loopSeconds > BoardSettings::MaxLoopSeconds) {
            why = QStringLiteral("--loop is 0 to %1 seconds").arg(BoardSettings::MaxLoopSeconds);
            return false;
        }
        // A looping ride starts again at the terminus, where the other option would end the
        // program.
        if (args.quitAtEnd) {
            why = QStringLiteral("--loop and --quit-at-end do not go together");
            return false;
        }
    }
    return true;
}

namespace {

void say(const QString &text)
{
    // The text is passed as an argument and not as the format, so a % in a file name or message is
    // printed as it is.
    std::fprintf(stderr, "mirasel: %s\n", qPrintable(text));
    std::fflush(stderr);
}

// The end of an unattended run: the recording closed first, so the file is whole.
void finish(Form1 &display, int status)
{
    frmCtl *ctl = display.controlPanel();
    // Captures by value, because with a recording under way it runs after finish() has returned.
    const auto end = [ctl, status] {
        ctl->endRun(false);
        QCoreApplication::exit(status);
    };
    if (BoardRecorder *recorder = display.recorder(); recorder && recorder->isRecording()) {
        // Connected before stop() is called, so the signal cannot be missed even if it comes
        // during that call. With ctl as the context, the handler is dropped if the panel goes
        // first.
        QObject::connect(recorder, &BoardRecorder::finished, ctl,
                         [end, status](bool ok, const QString &file, const QString &message) {
                             if (ok)
                                 say(QStringLiteral("recorded %1").arg(file));
                             else
                                 say(QStringLiteral("the recording failed: %1").arg(message));
                             Q_UNUSED(status);
                             end();
                         });
        recorder->stop(false);
        // The exit now waits for the recorder's finished signal; going on to end() here would quit
        // with the file still open.
        return;
    }
    end();
}

} // namespace

void start(Form1 &display, const Args &args)
{
    if (!args.any())
        return;
    // Waits for the event loop, since QCoreApplication::exit() has no effect before it runs. args
    // is copied because the caller's may be gone by then.
    QTimer::singleShot(0, &display, [&display, args] {
        frmCtl *ctl = display.controlPanel();
        // Refers to the lambda's own args, so it may be used during this call but not kept for a
        // later signal. Without --quit-at-end the program stays open after the message.
        const auto failed = [&display, &args](const QString &why) {
            say(QStringLiteral("運行: %1").arg(why));
            if (args.quitAtEnd)
                finish(display, 1);
        };
        // Started before the route is set, so that the recording holds the ride from its
        // beginning; if it cannot start, there is no ride either.
        if (!args.record.isEmpty()) {
            QString why;
            if (!display.startRecording(&why, 0, args.record))
                return failed(QStringLiteral("録画できません: %1").arg(why));
        }
        // A route that is accepted but brings no fare data counts as a failure too.
        if (!ctl->enterRoute(args.route, QStringLiteral("1")) || !ctl->fareData().nDataCount)
            return failed(QStringLiteral("系統 %1 を設定できません").arg(args.route));
        RideRunner &ride = ctl->rideRunner();
        // Connected before the ride starts, so that even a very short one is noticed.
        if (args.quitAtEnd)
            QObject::connect(&ride, &RideRunner::finished, &display, [&display] {
                // A moment of the board at the terminus after the last word.
                QTimer::singleShot(1500, &display, [&display] { finish(display, 0); });
            });
        // gpsd is tried after the ride has begun; when it cannot be reached the ride ends.
        QObject::connect(ctl, &frmCtl::rideRefused, &display,
                         [&display, quit = args.quitAtEnd](const QString &why) {
                             say(QStringLiteral("運行: %1").arg(why));
                             if (quit)
                                 finish(display, 1);
                         });
        // read() has made sure that exactly one source is given. An empty answer means the ride
        // has begun, otherwise it is the reason why not. Live positions take no speed.
        const QString why = !args.trip.isEmpty()   ? ctl->rideTimetable(args.trip, args.speed)
                            : !args.nmea.isEmpty() ? ctl->rideNmea(args.nmea, args.speed)
                                                   : ctl->rideGps(args.gpsd);
        if (!why.isEmpty())
            return failed(why);
        // Without either option the runner keeps the loop setting it already has.
        if (args.loopSeconds >= 0)
            ride.setLoop(args.loopSeconds);
        else if (args.quitAtEnd)
            ride.setLoop(-1);
    });
}

} // namespace RideCommandLine
