#pragma once

#include "ride/Nmea.h"
#include "ride/RideCore.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

class QSocketNotifier;

// Where a GPS ride's positions come from: an NMEA log replayed, or gpsd.
class GpsSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    // False, with why in the user's words, when it cannot start.
    virtual bool start(QString *why) = 0;
    virtual void stop() = 0;
    // What the panel shows as the source ("gpsd localhost:2947", the log's name).
    virtual QString describe() const = 0;

    // Without a position for this long the fix counts as lost.
    static constexpr int FixTimeoutMs = 5000;

Q_SIGNALS:
    void fix(const Ride::Fix &fix);
    void lost();
    // The source stopped for good (gpsd closed, never answered); message says why.
    void failed(const QString &message);
    // A source whose start() goes on in the background: it is there now, or it could not be
    // reached after all (message says why) and gives nothing.
    void connected();
    void refused(const QString &message);
    // An NMEA log came to its end.
    void ended();
};

// An NMEA log (RMC sentences, GGA for the fix quality) replayed at its own pace, or faster.
// Sentences with a wrong checksum and garbage lines are skipped and counted.
class NmeaReplay : public GpsSource
{
    Q_OBJECT

public:
    static constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;
    NmeaReplay(const QString &file, int speed, QObject *parent = nullptr);
    bool start(QString *why) override;
    void stop() override;
    QString describe() const override;
    int badLines() const { return m_bad; }
    int sentences() const { return int(m_items.size()); }

private:
    void next();
    struct Item
    {
        int msOfDay;
        bool valid;
        Ride::Fix fix;
    };
    QString m_file;
    int m_speed;
    std::vector<Item> m_items;
    std::size_t m_pos = 0;
    int m_bad = 0;
    QTimer m_timer;
};

// Positions from gpsd through its client library, opened when the first GPS ride starts.
// The name lookup and the connection are made on a thread of their own, so the window never
// waits on them: start() only refuses at once when there is no client library, and the
// result comes later as connected() or refused(), within ConnectTimeoutMs. A gpsd that
// closes the connection or sends nothing usable ends the source with failed().
class GpsdSource : public GpsSource
{
    Q_OBJECT

public:
    static constexpr int ConnectTimeoutMs = 3000;
    static constexpr int AnswerTimeoutMs = 5000;
    // host:port, host, or empty for localhost:2947.
    explicit GpsdSource(const QString &hostPort, QObject *parent = nullptr);
    ~GpsdSource() override;
    bool start(QString *why) override;
    void stop() override;
    QString describe() const override;

private:
    struct Attempt;
    void attempted(const std::shared_ptr<Attempt> &attempt);
    void dropAttempt();
    void readable();
    void fail(const QString &message);
    struct Library;
    std::shared_ptr<Attempt> m_attempt;
    QTimer m_connectTimer;
    QString m_host;
    QString m_port;
    void *m_data = nullptr; // struct gps_data_t
    bool m_open = false;
    bool m_answered = false;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_answer;
    QTimer m_fixTimer;
};
