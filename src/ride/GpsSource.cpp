/*
 * Supplies GPS positions as signals from one of two sources: a recorded NMEA log played back at a
 * chosen speed, or a running gpsd reached through libgps, which is loaded at run time. The replay
 * reads the whole log in start() and then steps through it with one timer. The gpsd source
 * connects on a detached thread, takes the result over in the event loop, and from then on reads
 * whenever the descriptor has data. Both report fix() and lost(), and both can be started again
 * after stop().
 */
#include "ride/GpsSource.h"

#include "base/RuntimeLibrary.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cmath>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <gps.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------------------
// NMEA log

NmeaReplay::NmeaReplay(const QString &file, int speed, QObject *parent)
    : GpsSource(parent)
    , m_file(file)
    , m_speed(std::max(1, speed))
{
    m_timer.setSingleShot(true);
    // Gaps are divided by the speed, so waits can be short; Qt's default coarse timer may be off
    // by 5 percent.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &NmeaReplay::next);
}

QString NmeaReplay::describe() const
{
    return QStringLiteral("NMEA %1 ×%2").arg(QFileInfo(m_file).fileName()).arg(m_speed);
}

// Checks and parses the whole log up front, so every refusal comes from here and next() only walks
// m_items. A file with some unreadable lines still plays; it is refused only when no RMC sentence
// with a time is left.
bool NmeaReplay::start(QString *why)
{
    const QString name = QFileInfo(m_file).fileName();
    const auto refuse = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    struct stat st
    {};
    const QByteArray local = QFile::encodeName(m_file);
    if (::stat(local.constData(), &st) != 0)
        return refuse(QStringLiteral("NMEA ログ %1 がありません").arg(name));
    // Tested before open(), since opening a FIFO for reading would block until something writes to
    // it.
    if (!S_ISREG(st.st_mode))
        return refuse(QStringLiteral("NMEA ログ %1 は普通のファイルではありません").arg(name));
    if (st.st_size > MaxFileBytes)
        return refuse(QStringLiteral("NMEA ログ %1 は大きすぎます（%2 バイトまで）")
                          .arg(name)
                          .arg(MaxFileBytes));
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(
            QStringLiteral("NMEA ログ %1 を開けません: %2").arg(name, file.errorString()));
    // The read is capped as well, because the file may have grown since stat().
    const QByteArray bytes = file.read(MaxFileBytes);
    m_items.clear();
    m_bad = 0;
    for (const QByteArray &line : bytes.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const std::optional<Nmea::Sentence> s = Nmea::parse(line);
        if (!s) {
            // Other sentences are fine; what is not a sentence, or fails its checksum, is
            // counted.
            const QByteArray t = line.trimmed();
            // A checksum is two hex digits right after the star: in "$X*4A" the star is at 2 and
            // the size is 5, so 2 + 3 matches, and the sum runs over "X" alone.
            const qsizetype star = t.lastIndexOf('*');
            const bool wellFormed =
                t.startsWith('$') && star > 0 && star + 3 == t.size() &&
                t.mid(star + 1).toUInt(nullptr, 16) == Nmea::checksum(t.mid(1, star - 1));
            if (!wellFormed)
                ++m_bad;
            continue;
        }
        // Only RMC sentences with a time become items, since the times set the pace of the replay.
        // One marked invalid is kept too and plays as lost().
        if (s->kind != Nmea::Sentence::Kind::Rmc || s->msOfDay < 0)
            continue;
        m_items.push_back({s->msOfDay, s->valid, {s->lat, s->lon, s->speedMps}});
    }
    if (m_items.empty())
        return refuse(QStringLiteral("NMEA ログ %1 に使える位置がありません（読めない行 %2）")
                          .arg(name)
                          .arg(m_bad));
    m_pos = 0;
    // The first item goes out from the event loop, after start() has returned to its caller.
    m_timer.start(0);
    return true;
}

void NmeaReplay::stop()
{
    m_timer.stop();
}

// Plays one item, then sets the timer for the next by the difference of their recorded times.
// After the last item it emits ended() and leaves the timer stopped.
void NmeaReplay::next()
{
    if (m_pos >= m_items.size())
        return;
    const Item &item = m_items[m_pos];
    if (item.valid)
        Q_EMIT fix(item.fix);
    else
        Q_EMIT lost();
    ++m_pos;
    if (m_pos >= m_items.size()) {
        Q_EMIT ended();
        return;
    }
    qint64 gap = m_items[m_pos].msOfDay - item.msOfDay;
    // From 86399000 ms to 0 the gap is -86399000, which becomes 1000 ms, or 100 ms at speed 10.
    if (gap < 0)
        gap += 24 * 3600 * 1000; // past midnight UTC
    // A gap longer than a receiver ever leaves is a lost fix, then the next position.
    if (gap > FixTimeoutMs && item.valid) {
        // m_pos already points at the next item here. If that item has been played or the replay
        // stopped by the time this fires, the check fails and no stale lost() goes out.
        QTimer::singleShot(int(FixTimeoutMs / m_speed), this, [this, at = m_pos] {
            if (m_pos == at && m_timer.isActive())
                Q_EMIT lost();
        });
    }
    // No wait is longer than an hour, whatever gap the log holds.
    m_timer.start(int(std::min<qint64>(gap / m_speed, 3600 * 1000)));
}

// ---------------------------------------------------------------------------------------
// gpsd

struct GpsdSource::Library
{
    // Taking the types from gps.h keeps these pointers in step with the header without linking to
    // the library. A null open is the one sign that the library can't be used.
    decltype(&::gps_open) open = nullptr;
    decltype(&::gps_close) close = nullptr;
    decltype(&::gps_stream) stream = nullptr;
    decltype(&::gps_read) read = nullptr;
    decltype(&::gps_errstr) errstr = nullptr;
    QByteArray why;

    static const Library &get()
    {
        // Loaded once, on first use; a failure is remembered too, so a library installed later is
        // not noticed until the program restarts.
        static const Library lib = [] {
            Library l;
            void *h = RuntimeLibrary::openFirst(
                {QStringLiteral(MIRASEL_GPS_SONAME), QStringLiteral("libgps.so")}, l.why);
            if (!h)
                return l;
            RuntimeLibrary::Resolver resolve(h);
            resolve(l.open, "gps_open");
            resolve(l.close, "gps_close");
            resolve(l.stream, "gps_stream");
            resolve(l.read, "gps_read");
            resolve(l.errstr, "gps_errstr");
            if (!resolve.missing().isEmpty()) {
                l.why = "no " + resolve.missing();
                // A library that lacks even one function counts as absent, so callers need to test
                // open only.
                l.open = nullptr;
            }
            return l;
        }();
        return lib;
    }
};

GpsdSource::GpsdSource(const QString &hostPort, QObject *parent)
    : GpsSource(parent)
{
    QString hp = hostPort.trimmed();
    m_host = QStringLiteral("localhost");
    m_port = QStringLiteral(DEFAULT_GPSD_PORT);
    if (!hp.isEmpty()) {
        const qsizetype colon = hp.lastIndexOf(u':');
        // The last colon splits host from port: "box:3000" gives box and 3000, ":3000" gives
        // localhost and 3000, and "box" keeps the default port. Text starting with a bracket is
        // taken whole as the host.
        if (colon >= 0 && !hp.startsWith(u'[')) {
            m_host = hp.left(colon);
            m_port = hp.mid(colon + 1);
        } else {
            m_host = hp;
        }
        if (m_host.isEmpty())
            m_host = QStringLiteral("localhost");
    }
    // One timer serves two waits, for the first answer and for later silence; m_answered picks the
    // message.
    m_answer.setSingleShot(true);
    connect(&m_answer, &QTimer::timeout, this, [this] {
        fail(m_answered ? QStringLiteral("gpsd %1 から位置が来なくなりました").arg(describe())
                        : QStringLiteral("gpsd %1 が答えません").arg(describe()));
    });
    m_connectTimer.setSingleShot(true);
    // The thread can't be interrupted. Dropping the attempt only lets go of it, and it ends by
    // itself later.
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        dropAttempt();
        Q_EMIT refused(QStringLiteral("gpsd %1 に%2 ms のうちにつながりません")
                           .arg(describe())
                           .arg(ConnectTimeoutMs));
    });
    m_fixTimer.setSingleShot(true);
    connect(&m_fixTimer, &QTimer::timeout, this, &GpsSource::lost);
}

GpsdSource::~GpsdSource()
{
    stop();
}

QString GpsdSource::describe() const
{
    return m_host + u':' + m_port;
}

namespace {

// Whether something accepts a TCP connection at host:port within timeoutMs: the client
// library's own connect would wait minutes for a host that drops the packets.
QString reachable(const QByteArray &host, const QByteArray &port, int timeoutMs)
{
    // Returns an empty string on success, else the reason. Each address of the host gets the full
    // timeoutMs, so several dead ones add up; the source's own m_connectTimer bounds what the user
    // waits.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    if (::getaddrinfo(host.constData(), port.constData(), &hints, &list) != 0 || !list)
        return QStringLiteral("名前 %1 が引けません").arg(QString::fromUtf8(host));
    QString why = QStringLiteral("つながりません");
    for (addrinfo *a = list; a; a = a->ai_next) {
        const int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            rc = ::poll(&p, 1, timeoutMs);
            if (rc == 1) {
                // poll() also reports a failed connect as writable, so SO_ERROR has to tell the
                // two apart.
                int err = 0;
                socklen_t len = sizeof err;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                rc = err == 0 ? 0 : -1;
            } else {
                why = QStringLiteral("%1 ms のうちにつながりません").arg(timeoutMs);
                rc = -1;
            }
        }
        ::close(fd);
        if (rc == 0) {
            ::freeaddrinfo(list);
            return {};
        }
    }
    ::freeaddrinfo(list);
    return why;
}

} // namespace

// One try at gpsd, made on a thread of its own. The thread fills in the result and hands it
// to the source through the event loop; a source that stopped waiting (stopped, timed out,
// deleted) has let go of the attempt, and then the thread closes what it opened itself.
struct GpsdSource::Attempt
{
    std::mutex lock;
    GpsdSource *owner = nullptr; // under lock; null once nobody waits for this attempt
    gps_data_t *data = nullptr;
    QString why;
    decltype(&::gps_close) close = nullptr;
};

// Returns false only when the library is missing. How the connection went is told later, by
// connected() or refused().
bool GpsdSource::start(QString *why)
{
    stop();
    const Library &lib = Library::get();
    if (!lib.open) {
        if (why)
            *why = QStringLiteral("GPS のライブラリ (libgps) がありません: %1")
                       .arg(QString::fromLocal8Bit(lib.why));
        return false;
    }
    auto attempt = std::make_shared<Attempt>();
    attempt->owner = this;
    attempt->close = lib.close;
    m_attempt = attempt;
    m_connectTimer.start(ConnectTimeoutMs);
    // Everything is captured by value and not through this, since the thread may outlive the
    // source.
    std::thread([attempt, host = m_host.toUtf8(), port = m_port.toUtf8(), name = describe(),
                 open = lib.open, stream = lib.stream, errstr = lib.errstr] {
        QString problem;
        gps_data_t *data = nullptr;
        if (const QString unreachable = reachable(host, port, ConnectTimeoutMs);
            !unreachable.isEmpty()) {
            problem = QStringLiteral("gpsd %1 に%2").arg(name, unreachable);
        } else {
            data = new gps_data_t{};
            if (const int rc = open(host.constData(), port.constData(), data); rc != 0) {
                problem = QStringLiteral("gpsd %1 を開けません: %2")
                              .arg(name, QString::fromLocal8Bit(errstr(rc)));
                delete data;
                data = nullptr;
            } else {
                stream(data, WATCH_ENABLE | WATCH_JSON, nullptr);
            }
        }
        const std::lock_guard<std::mutex> guard(attempt->lock);
        if (!attempt->owner) {
            if (data) {
                attempt->close(data);
                delete data;
            }
            return;
        }
        attempt->data = data;
        attempt->why = problem;
        // Posted while the owner cannot go away (its stop() takes the lock); a source deleted
        // before the call arrives never gets it, and its stop() has closed the data.
        QMetaObject::invokeMethod(
            attempt->owner, [owner = attempt->owner, attempt] { owner->attempted(attempt); },
            Qt::QueuedConnection);
    }).detach();
    return true;
}

void GpsdSource::attempted(const std::shared_ptr<Attempt> &attempt)
{
    if (attempt != m_attempt)
        return; // given up already; dropAttempt() closed what it had
    gps_data_t *data = nullptr;
    QString why;
    {
        const std::lock_guard<std::mutex> guard(attempt->lock);
        // Taking the pointer out of the attempt moves ownership here, so that it is closed only
        // once.
        data = std::exchange(attempt->data, nullptr);
        why = attempt->why;
        attempt->owner = nullptr;
    }
    m_attempt.reset();
    m_connectTimer.stop();
    if (!data) {
        Q_EMIT refused(why);
        return;
    }
    m_data = data;
    m_open = true;
    m_notifier = new QSocketNotifier(qintptr(data->gps_fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &GpsdSource::readable);
    m_answered = false;
    m_answer.start(AnswerTimeoutMs);
    // Emitted last, when the state is complete, so a slot may call stop() at once.
    Q_EMIT connected();
}

void GpsdSource::dropAttempt()
{
    m_connectTimer.stop();
    if (!m_attempt)
        return;
    {
        // Under the lock there are two cases: the thread has already stored its data, which is
        // closed here, or it will find no owner and close its data itself.
        const std::lock_guard<std::mutex> guard(m_attempt->lock);
        m_attempt->owner = nullptr;
        if (gps_data_t *data = std::exchange(m_attempt->data, nullptr)) {
            m_attempt->close(data);
            delete data;
        }
    }
    m_attempt.reset();
}

void GpsdSource::stop()
{
    dropAttempt();
    m_answer.stop();
    m_fixTimer.stop();
    // The notifier goes before gps_close() shuts its descriptor. It is deleted later because
    // stop() can run inside its own activated() signal, by way of readable() and fail().
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_open) {
        auto *data = static_cast<gps_data_t *>(m_data);
        Library::get().close(data);
        delete data;
        m_data = nullptr;
        m_open = false;
    }
}

void GpsdSource::fail(const QString &message)
{
    // Stopping comes first, so that a slot on failed() can call start() without having it undone.
    stop();
    Q_EMIT failed(message);
}

void GpsdSource::readable()
{
    auto *data = static_cast<gps_data_t *>(m_data);
    if (!data)
        return;
    // Cleared so that the flags tested below don't carry over from an earlier read.
    data->set = 0;
    const int n = Library::get().read(data, nullptr, 0);
    if (n < 0) {
        fail(QStringLiteral("gpsd %1 が接続を閉じました").arg(describe()));
        // fail() has deleted data by now, so nothing below may touch it.
        return;
    }
    m_answered = true;
    // A watch that stays silent this long has lost its receiver or its gpsd.
    m_answer.start(AnswerTimeoutMs * 6);
    // Reports with neither a mode nor a position still count as a sign of life above, but say
    // nothing about the fix.
    if (!(data->set & MODE_SET) && !(data->set & LATLON_SET))
        return;
    if (data->fix.mode < MODE_2D || !std::isfinite(data->fix.latitude) ||
        !std::isfinite(data->fix.longitude)) {
        // Without a mode in this report the old mode proves no loss, so m_fixTimer is left to
        // decide.
        if (data->set & MODE_SET)
            Q_EMIT lost();
        return;
    }
    if (!(data->set & LATLON_SET))
        return;
    // Each position restarts the wait; when none follows within FixTimeoutMs the timer emits
    // lost().
    m_fixTimer.start(FixTimeoutMs);
    // A speed of -1 stands for unknown, as gpsd gives NaN when it has none.
    const double speed = std::isfinite(data->fix.speed) ? data->fix.speed : -1;
    Q_EMIT fix(Ride::Fix{data->fix.latitude, data->fix.longitude, speed});
}
