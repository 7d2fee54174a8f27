#pragma once

#include "ride/RideCore.h"
#include "ride/RideFile.h"

#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>

// What a ride works on, implemented by the control panel: the same buttons a driver
// presses, and the tape's voice.
class RideBoard
{
public:
    virtual ~RideBoard() = default;
    // The entry the next 送り reaches: 1 when it steps the fares, 0 when it does not, -1
    // when the tape cannot go on (no voice, no entry left, the buttons disabled).
    virtual int nextTapeStep() const = 0;
    virtual bool pressTapeNext() = 0;
    virtual bool pressDataNext() = 0;
    // Speaks text in the tape's voice, stepping nothing; with chime, the stop request's
    // chime first.
    virtual void speakAnnouncement(const QString &text, bool chime) = 0;
    // An announcement or a chime is still being made or sounding.
    virtual bool announcing() const = 0;
    virtual void setStopRequestLamp(bool on) = 0;
    // Back at the first stop of route baseName, as its reset; false when that failed.
    virtual bool restartRoute(const QString &baseName) = 0;
    // The board is blanked (表示消去): it cannot be stepped until it shows again.
    virtual bool boardBlank() const { return false; }
};

// A ride in time: the ride core fed by the timetable's clock (at a chosen speed) or by
// positions, and its events turned into the board's own steps and announcements, one at a
// time, each announcement whole. The timetable's clock waits for an announcement that would
// otherwise be cut, and only then. Between events the ride sleeps: one timer, set for the
// next event.
class RideRunner : public QObject
{
    Q_OBJECT

public:
    explicit RideRunner(RideBoard &board, QObject *parent = nullptr);

    static const QList<int> &speeds(); // 1, 2, 5, 10, 30, 60

    // The wall clock, milliseconds (tests and benchmarks set their own).
    void setClock(std::function<qint64()> monotonicMs, std::function<qint64()> msOfDay);
    // Without timers: the caller wakes the ride at wakeAtMs() (a simulated clock).
    void setManualWakeUps(bool manual) { m_manual = manual; }
    qint64 wakeAtMs() const { return m_wakeAt; }
    void wake();

    enum class StartAt { FirstStop, Timetable };
    // A timetable ride of trip on route baseName: at once from the first stop, or waiting for
    // the trip's departure by the clock of the day. False, with why, when it cannot start.
    bool startTimetable(const QString &baseName, const RideFile::RideData &data, int trip,
                        int speed, StartAt at, QString *why = nullptr);
    // A GPS ride: positions come through fix() and fixLost().
    bool startGps(const QString &baseName, const RideFile::RideData &data, QString *why = nullptr);
    void fix(const Ride::Fix &fix);
    void fixLost();
    void pause();
    void resume();
    void stop();
    bool setSpeed(int speed);

    // 降車ボタン: false when the lamp is lit already.
    bool requestStop();
    // The board stepped (+1, -1) by a press that was not the ride's own.
    void boardStepped(int delta);
    // The board shows again after 表示消去: the departures made while it was blank are
    // stepped now, one by one as ever.
    void boardShownAgain();

    // The terminus starts the ride again after seconds (-1: off): the same trip, or the next
    // trip of the route the ride data names as next, read by loader.
    void setLoop(int seconds) { m_loopSeconds = seconds; }
    void setRouteLoader(std::function<RideFile::ReadResult(const QString &baseName)> loader)
    {
        m_loader = std::move(loader);
    }
    // Chance of a stop request at each approach in timetable rides (0: never).
    void setRequestChance(double chance) { m_requestChance = chance; }
    void setSettings(const Ride::Settings &settings);

    struct Status
    {
        Ride::Mode mode = Ride::Mode::None;
        QString route;
        QString trip;
        QString service;
        int speed = 1;
        bool paused = false;
        bool requested = false;
        bool finished = false;
        qint64 rideMs = -1; // timetable clock
        int atStop = -1;
        int nextStop = -1;
        QString nextName;
        qint64 secondsToNext = 0;
        double metresToNext = 0;
        Ride::GpsState gps = Ride::GpsState::NoFix;
        double lat = 0, lon = 0, speedMps = -1;
        bool haveFix = false;
        int loops = 0;
    };
    Status status() const;
    const Ride::RideCore &core() const { return m_core; }
    qint64 rideMs() const;

Q_SIGNALS:
    // Something status() reports changed.
    void changed();
    // One line of what the ride did out of the ordinary (caught up, held, refused).
    void logged(const QString &line);
    // An event was acted on (the board stepped, an announcement asked).
    void eventDone(Ride::EventKind kind, int stop);
    // The trip reached its terminus and nothing follows.
    void finished();

private:
    struct Action
    {
        enum class Kind { Lead, Depart, Speak, Trail } kind = Kind::Speak;
        int steps = 0;
        int stop = -1;
        QString text;
        bool chime = false;
        explicit Action(Kind k, int n = 0, int s = -1, QString t = {}, bool c = false)
            : kind(k)
            , steps(n)
            , stop(s)
            , text(std::move(t))
            , chime(c)
        {}
    };
    void schedule(qint64 delayMs);
    void onTimer();
    void take(const std::vector<Ride::Event> &events);
    void pump();
    void flushLog();
    void anchor(qint64 rideMs);
    void restartLoop();
    void lamp(bool on, int forStop = -1);

    RideBoard &m_board;
    Ride::RideCore m_core;
    RideFile::RideData m_data;
    QString m_route;
    QTimer m_timer;
    bool m_manual = false;
    qint64 m_wakeAt = -1;
    std::function<qint64()> m_now;
    std::function<qint64()> m_msOfDay;
    int m_speed = 1;
    bool m_paused = false;
    bool m_holding = false;
    qint64 m_anchorRide = 0;
    qint64 m_anchorWall = 0;
    std::deque<Action> m_actions;
    bool m_selfPress = false;
    int m_blankSteps = 0; // departures held while the board was blank
    int m_blankStop = -1; // the last of them
    bool m_lamp = false;
    int m_lampFor = -1; // the stop whose departure puts it out; -1: the next forward step
    int m_loopSeconds = -1;
    bool m_loopPending = false;
    bool m_endSent = false;
    int m_loops = 0;
    std::function<RideFile::ReadResult(const QString &)> m_loader;
    double m_requestChance = 0;
    QRandomGenerator m_random{20270103};
};
