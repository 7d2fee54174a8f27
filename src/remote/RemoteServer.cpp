#include "remote/RemoteServer.h"

#include "base/ApiLib.h"
#include "base/NonBlockingWrite.h"
#include "base/RuntimeFolder.h"
#include "remote/RemoteBoard.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

using RemoteProtocol::Command;

struct RemoteServer::Client
{
    quint64 id = 0;
    int fd = -1; // -1 once closed; the entry goes at the next reap
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QSocketNotifier> writable;
    RemoteProtocol::LineSplitter splitter;
    bool watching = false;
    QByteArray lastState;
    QByteArray output;                               // answer bytes not taken by the socket yet
    QList<RemoteProtocol::LineSplitter::Line> lines; // waiting to run, in order
    int queued = 0;                                  // lines waiting, and the one running
    quint64 lastTurn = 0;       // when a line of this client last ran (0: never)
    qint64 lastByteMs = 0;      // when it last sent anything (the server's clock)
    qint64 partialSinceMs = -1; // since when it has held a line without its end
    // Since when bytes sent to it have waited with none of them read (-1: none wait), and
    // how much of the socket they held at the last look: less means it has read some.
    qint64 unreadSinceMs = -1;
    int lastUnread = 0;
    // The peer sent its last byte (or cannot be written to any more): the lines it sent
    // still run, and the connection ends once they are answered.
    bool peerDone = false;
    bool writeFailed = false;

    bool isOpen() const { return fd >= 0; }
};

namespace {

// Bytes read from one client at one wake-up; the notifier calls again for the rest, so
// one busy client cannot keep the others waiting.
constexpr qsizetype ReadPerWakeUp = 64 * 1024;
// How long accepting pauses when the process has no descriptor left for a connection.
constexpr int AcceptPauseMs = 200;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Bytes sent on the socket that the peer has not read yet (the kernel counts its own
// buffers, a little more than the bytes); 0 when it cannot tell.
int unreadInSocket(int fd)
{
    int n = 0;
    return ::ioctl(fd, SIOCOUTQ, &n) == 0 ? std::max(n, 0) : 0;
}

bool fillAddress(sockaddr_un &address, const QByteArray &path)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

int newSocket()
{
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

// The socket file is the owner's only; the peer's own credentials are asked as well, so
// that a socket reached some other way still serves nobody else.
bool peerIsOwner(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

enum class Probe { Nobody, Answers, Unknown };

// Whether a program listens at the socket file path. A full backlog still means one does.
Probe probe(const sockaddr_un &address, int &error)
{
    const int fd = newSocket();
    if (fd < 0) {
        error = errno;
        return Probe::Unknown;
    }
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    error = rc == 0 ? 0 : errno;
    ::close(fd);
    if (rc == 0 || error == EAGAIN || error == EINPROGRESS)
        return Probe::Answers;
    if (error == ECONNREFUSED)
        return Probe::Nobody;
    return Probe::Unknown;
}

} // namespace

RemoteServer::RemoteServer(RemoteBoard &board, QObject *parent)
    : QObject(parent)
    , m_board(board)
    , m_idleTimer(new QTimer(this))
    , m_readTimer(new QTimer(this))
{
    m_clock.start();
    connect(m_idleTimer, &QTimer::timeout, this, &RemoteServer::closeIdleClients);
    connect(m_readTimer, &QTimer::timeout, this, &RemoteServer::closeClientsThatDoNotRead);
    // The board outlives the server only in tests that end the server first; a change after
    // the server has gone finds nothing to report to.
    board.whenBoardChanges([self = QPointer<RemoteServer>(this)] {
        if (self)
            self->reportChange();
    });
}

void RemoteServer::setIdleTimeout(int ms)
{
    m_idleTimeoutMs = std::max(ms, 1);
    watchIdleness();
}

// Checked a few times per time-out, and only while some client could time out: an idle
// program with only watchers (or none) wakes nobody.
void RemoteServer::watchIdleness()
{
    bool any = false;
    for (const auto &[id, client] : m_clients)
        any = any || (client->isOpen() && !client->peerDone &&
                      (!client->watching || client->partialSinceMs >= 0));
    if (!any) {
        m_idleTimer->stop();
        return;
    }
    const int interval = std::clamp(m_idleTimeoutMs / 4, 1, 1000);
    if (!m_idleTimer->isActive() || m_idleTimer->interval() != interval)
        m_idleTimer->start(interval);
}

void RemoteServer::closeIdleClients()
{
    const qint64 now = m_clock.elapsed();
    for (auto &[id, client] : m_clients) {
        Client &c = *client;
        if (!c.isOpen() || c.peerDone)
            continue;
        const bool halfLine = c.partialSinceMs >= 0 && now - c.partialSinceMs >= m_idleTimeoutMs;
        const bool idle = !c.watching && c.queued == 0 && now - c.lastByteMs >= m_idleTimeoutMs;
        if (!halfLine && !idle)
            continue;
        send(c, RemoteProtocol::errorLine(QStringLiteral("timed out")));
        if (!c.isOpen())
            continue;
        // Nothing more is read; the connection ends once the line has gone out.
        c.peerDone = true;
        c.queued -= int(c.lines.size()); // a line running still counts until answered
        c.lines.clear();
        c.readable->setEnabled(false);
        closeWhenDone(c);
    }
    watchIdleness();
}

void RemoteServer::setUnreadTimeout(int ms)
{
    m_unreadTimeoutMs = std::max(ms, 1);
    m_readTimer->stop();
    watchReading();
}

// Whether a client reads is seen only by looking at its socket, at each write to it and a
// few times per time-out while something waits for it; a program whose clients have read
// everything wakes for nobody.
void RemoteServer::watchReading()
{
    bool any = false;
    for (const auto &[id, client] : m_clients)
        any = any || (client->isOpen() && client->unreadSinceMs >= 0);
    if (!any) {
        m_readTimer->stop();
        return;
    }
    if (!m_readTimer->isActive())
        m_readTimer->start(std::clamp(m_unreadTimeoutMs / 8, 1, 60000));
}

void RemoteServer::noteReading(Client &c, qint64 now)
{
    const int unread = unreadInSocket(c.fd);
    if (unread == 0 && c.output.isEmpty())
        c.unreadSinceMs = -1;
    else if (c.unreadSinceMs < 0 || unread < c.lastUnread)
        c.unreadSinceMs = now;
    c.lastUnread = unread;
}

void RemoteServer::closeClientsThatDoNotRead()
{
    const qint64 now = m_clock.elapsed();
    for (auto &[id, client] : m_clients) {
        Client &c = *client;
        if (!c.isOpen() || c.unreadSinceMs < 0)
            continue;
        noteReading(c, now);
        // It would not read a line saying why either.
        if (c.unreadSinceMs >= 0 && now - c.unreadSinceMs >= m_unreadTimeoutMs)
            closeClient(c);
    }
    watchReading();
}

int RemoteServer::watcherCount() const
{
    int n = 0;
    for (const auto &entry : m_clients)
        n += entry.second->isOpen() && entry.second->watching ? 1 : 0;
    return n;
}

bool RemoteServer::busyWithABox() const
{
    return m_board.waitingForUser();
}

RemoteServer::~RemoteServer()
{
    for (auto &[id, client] : m_clients) {
        if (!client->isOpen())
            continue;
        // What fits into the socket now still reaches the client; then it sees the end.
        if (!client->writeFailed && !client->output.isEmpty())
            static_cast<void>(::send(client->fd, client->output.constData(),
                                     std::size_t(client->output.size()),
                                     MSG_NOSIGNAL | MSG_DONTWAIT));
        client->readable.reset();
        client->writable.reset();
        ::close(client->fd);
        client->fd = -1;
    }
    m_clients.clear();
    if (m_listenFd < 0)
        return;
    m_listenNotifier.reset();
    ::close(m_listenFd);
    // The file goes only when it is still ours: a newer run may have put its own there.
    struct stat st
    {};
    const QByteArray path = QFile::encodeName(m_path);
    if (::lstat(path.constData(), &st) == 0 && quint64(st.st_dev) == m_fileDevice &&
        quint64(st.st_ino) == m_fileInode)
        ::unlink(path.constData());
}

QString RemoteServer::defaultSocketPath(QString *why)
{
    const QString dir = RuntimeFolder::path(true, why);
    if (dir.isEmpty())
        return {};
    return ApiLib::JoinPath(dir, ApiLib::ProgramBaseName() + QStringLiteral(".sock"));
}

bool RemoteServer::listen(const QString &path, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (m_listenFd >= 0)
        return fail(QStringLiteral("already listening at %1").arg(m_path));
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray target = QFile::encodeName(absolute);
    sockaddr_un address{};
    if (!fillAddress(address, target))
        return fail(QStringLiteral("cannot listen at %1: the path is too long").arg(path));

    struct stat st
    {};
    if (::lstat(target.constData(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return fail(QStringLiteral("%1 is there and is not a socket").arg(path));
        int why = 0;
        switch (probe(address, why)) {
        case Probe::Answers:
            return fail(QStringLiteral("another program already answers at %1").arg(path));
        case Probe::Unknown:
            return fail(QStringLiteral("cannot check %1: %2").arg(path, systemError(why)));
        case Probe::Nobody:
            // Left by a run that ended hard.
            if (::unlink(target.constData()) != 0 && errno != ENOENT)
                return fail(QStringLiteral("cannot remove the old socket %1: %2")
                                .arg(path, systemError(errno)));
            break;
        }
    }

    // Bound inside a folder of our own and made owner-only there, then moved into place:
    // at no moment is the socket at its path with wider permissions.
    QByteArray folder = QFile::encodeName(QFileInfo(absolute).absolutePath()) + "/.sockXXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
        return fail(QStringLiteral("cannot listen at %1: %2").arg(path, systemError(errno)));
    const QByteArray bound = folder + "/s";
    const auto undo = [&](int fd, const QString &what) {
        const int saved = errno;
        if (fd >= 0)
            ::close(fd);
        ::unlink(bound.constData());
        ::rmdir(folder.constData());
        return fail(
            QStringLiteral("cannot listen at %1: %2: %3").arg(path, what, systemError(saved)));
    };
    sockaddr_un boundAddress{};
    if (!fillAddress(boundAddress, bound)) {
        errno = ENAMETOOLONG;
        return undo(-1, QStringLiteral("bind"));
    }
    const int fd = newSocket();
    if (fd < 0)
        return undo(-1, QStringLiteral("socket"));
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&boundAddress), sizeof boundAddress) != 0)
        return undo(fd, QStringLiteral("bind"));
    if (::chmod(bound.constData(), S_IRUSR | S_IWUSR) != 0)
        return undo(fd, QStringLiteral("chmod"));
    if (::listen(fd, MaxClients) != 0)
        return undo(fd, QStringLiteral("listen"));
    // Never over a file that appeared since the check: that is another program's.
    int moved =
        ::renameat2(AT_FDCWD, bound.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS))
        moved = ::link(bound.constData(), target.constData());
    if (moved != 0) {
        if (errno == EEXIST) {
            ::close(fd);
            ::unlink(bound.constData());
            ::rmdir(folder.constData());
            return fail(QStringLiteral("another program already answers at %1").arg(path));
        }
        return undo(fd, QStringLiteral("rename"));
    }
    ::unlink(bound.constData()); // left only when the link fallback was taken
    ::rmdir(folder.constData());
    if (::lstat(target.constData(), &st) == 0) {
        m_fileDevice = quint64(st.st_dev);
        m_fileInode = quint64(st.st_ino);
    }

    m_path = absolute;
    m_listenFd = fd;
    m_listenNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read, this);
    connect(m_listenNotifier.get(), &QSocketNotifier::activated, this, &RemoteServer::onConnection);
    return true;
}

int RemoteServer::clientCount() const
{
    int n = 0;
    for (const auto &entry : m_clients)
        n += entry.second->isOpen() ? 1 : 0;
    return n;
}

RemoteServer::Client *RemoteServer::find(quint64 id) const
{
    const auto it = m_clients.find(id);
    return it == m_clients.end() ? nullptr : it->second.get();
}

void RemoteServer::onConnection()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The connection stays pending; taking it again at once would only spin.
                m_listenNotifier->setEnabled(false);
                QTimer::singleShot(AcceptPauseMs, this, [this] {
                    if (m_listenNotifier)
                        m_listenNotifier->setEnabled(true);
                });
            }
            return;
        }
        if (!peerIsOwner(fd)) {
            ::close(fd);
            continue;
        }
        if (clientCount() >= MaxClients) {
            // A new connection's socket has room for one short line.
            const QByteArray line =
                RemoteProtocol::errorLine(QStringLiteral("too many clients")) + '\n';
            static_cast<void>(::send(fd, line.constData(), std::size_t(line.size()),
                                     MSG_NOSIGNAL | MSG_DONTWAIT));
            ::close(fd);
            continue;
        }
        auto client = std::make_unique<Client>();
        const quint64 id = m_nextId++;
        client->id = id;
        client->fd = fd;
        client->readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read, this);
        connect(client->readable.get(), &QSocketNotifier::activated, this,
                [this, id] { onReadable(id); });
        client->writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write, this);
        client->writable->setEnabled(false);
        connect(client->writable.get(), &QSocketNotifier::activated, this,
                [this, id] { onWritable(id); });
        client->lastByteMs = m_clock.elapsed();
        m_clients.emplace(id, std::move(client));
        watchIdleness();
    }
}

void RemoteServer::onReadable(quint64 id)
{
    Client *c = find(id);
    if (!c || !c->isOpen() || c->peerDone)
        return;
    char buffer[4096];
    qsizetype total = 0;
    while (total < ReadPerWakeUp && c->queued < MaxQueuedLines) {
        const ssize_t n = ::recv(c->fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            total += n;
            c->lastByteMs = m_clock.elapsed();
            for (auto &line : c->splitter.feed(QByteArray(buffer, qsizetype(n)))) {
                // While a message box or dialog waits for the user, only questions are
                // answered; commands are refused at once instead of waiting behind the box.
                if (busyWithABox() && !RemoteProtocol::onlyAsks(line.text)) {
                    send(*c, RemoteProtocol::errorLine(QStringLiteral("busy")));
                    if (!(c = find(id)) || !c->isOpen())
                        return;
                    continue;
                }
                c->lines.append(std::move(line));
                ++c->queued;
            }
            if (!c->splitter.holdsPartLine())
                c->partialSinceMs = -1;
            else if (c->partialSinceMs < 0)
                c->partialSinceMs = c->lastByteMs;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // The end, or a reset: a line cut short by it is dropped, the complete ones run.
        c->peerDone = true;
        if (n < 0)
            c->writeFailed = true;
        break;
    }
    // Reading waits while the client's lines wait; running them lets it go on.
    if (c->peerDone || c->queued >= MaxQueuedLines)
        c->readable->setEnabled(false);
    runQueue();
    if ((c = find(id)))
        closeWhenDone(*c);
    watchIdleness();
}

void RemoteServer::onWritable(quint64 id)
{
    if (Client *c = find(id); c && c->isOpen())
        flush(*c);
}

void RemoteServer::runQueue()
{
    // A handler that lets events run (the strip, a reset) may bring more lines in here:
    // they wait for the command in hand to finish.
    if (m_running) {
        // A command is in the middle of its work, in a message box's or dialog's loop:
        // questions are answered, commands refused, rather than all waiting for the user.
        if (busyWithABox())
            answerWhileBusy();
        return;
    }
    // The client served least recently (a new one first) runs its next line.
    Client *c = nullptr;
    for (auto &[id, client] : m_clients) {
        if (client->isOpen() && !client->lines.isEmpty() && (!c || client->lastTurn < c->lastTurn))
            c = client.get();
    }
    if (!c)
        return;
    m_running = true;
    const quint64 id = c->id;
    c->lastTurn = ++m_turns;
    const RemoteProtocol::LineSplitter::Line line = c->lines.takeFirst();
    if (!c->peerDone && c->lines.size() < MaxQueuedLines && !c->readable->isEnabled())
        c->readable->setEnabled(true);
    const QByteArray answer = run(id, line);
    // The command may have let events run: the client may have gone meanwhile.
    if ((c = find(id)) && c->isOpen()) {
        --c->queued;
        send(*c, answer);
        closeWhenDone(*c);
    }
    m_running = false;
    // The rest after the event loop has had its turn: new clients are taken and read, so
    // that busy ones cannot keep them waiting.
    for (const auto &entry : m_clients) {
        if (entry.second->isOpen() && !entry.second->lines.isEmpty()) {
            scheduleQueue();
            break;
        }
    }
}

void RemoteServer::answerWhileBusy()
{
    for (auto &[id, client] : m_clients) {
        if (!client->isOpen())
            continue;
        const QList<RemoteProtocol::LineSplitter::Line> lines = std::exchange(client->lines, {});
        for (const auto &line : lines) {
            Client *c = find(id);
            if (!c || !c->isOpen())
                break;
            --c->queued;
            send(*c, RemoteProtocol::onlyAsks(line.text)
                         ? run(id, line)
                         : RemoteProtocol::errorLine(QStringLiteral("busy")));
        }
        if (Client *c = find(id); c && c->isOpen()) {
            if (!c->peerDone && !c->readable->isEnabled())
                c->readable->setEnabled(true);
            closeWhenDone(*c);
        }
    }
}

void RemoteServer::scheduleQueue()
{
    if (m_queueScheduled)
        return;
    m_queueScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_queueScheduled = false;
            runQueue();
        },
        Qt::QueuedConnection);
}

QByteArray RemoteServer::run(quint64 id, const RemoteProtocol::LineSplitter::Line &line)
{
    if (line.tooLong)
        return RemoteProtocol::errorLine(QStringLiteral("line too long"));
    const auto parsed = RemoteProtocol::parse(line.text);
    if (const auto *refusal = std::get_if<RemoteProtocol::Refusal>(&parsed))
        return RemoteProtocol::errorLine(refusal->reason);
    const RemoteProtocol::Request &r = std::get<RemoteProtocol::Request>(parsed);

    RemoteBoard *board = &m_board;
    const QString disabled = QStringLiteral("not available now");
    bool done = true;
    switch (r.command) {
    case Command::State:
        return RemoteProtocol::stateLine(m_board.boardState());
    case Command::Watch: {
        Client *c = find(id);
        if (c && !c->watching && watcherCount() >= MaxWatchers)
            return RemoteProtocol::errorLine(QStringLiteral("too many watchers"));
        const QByteArray now = RemoteProtocol::stateLine(m_board.boardState());
        if (c) {
            c->watching = true;
            c->lastState = now;
        }
        return now;
    }
    case Command::Route:
        done = board->enterRoute(r.route, r.section);
        break;
    case Command::Next:
        done = board->pressControl(RemoteBoard::Control::DataNext);
        break;
    case Command::Back:
        done = board->pressControl(RemoteBoard::Control::DataBack);
        break;
    case Command::TapeNext:
        done = board->pressControl(RemoteBoard::Control::TapeNext);
        break;
    case Command::TapeBack:
        done = board->pressControl(RemoteBoard::Control::TapeBack);
        break;
    case Command::TapeStop:
        done = board->pressControl(RemoteBoard::Control::TapeStop);
        break;
    case Command::Clear:
        done = board->setDisplayClear(r.on);
        break;
    case Command::Night:
        done = board->setNightFare(r.on);
        break;
    case Command::Backlight:
        done = board->selectBacklight(r.backlight);
        break;
    case Command::Ride:
    case Command::Request:
        if (const QString why = r.command == Command::Ride ? board->ride(r) : board->requestStop();
            !why.isEmpty())
            return RemoteProtocol::errorLine(why);
        break;
    }
    return done ? RemoteProtocol::okLine() : RemoteProtocol::errorLine(disabled);
}

void RemoteServer::reportChange()
{
    QByteArray now;
    for (auto &[id, client] : m_clients) {
        if (!client->isOpen() || !client->watching)
            continue;
        if (now.isEmpty())
            now = RemoteProtocol::stateLine(m_board.boardState());
        if (now == client->lastState)
            continue;
        client->lastState = now;
        send(*client, now);
    }
}

void RemoteServer::send(Client &client, const QByteArray &line)
{
    if (!client.isOpen() || client.writeFailed)
        return;
    client.output += line;
    client.output += '\n';
    if (client.output.size() > MaxPendingOutput) {
        // Closing keeps the client's entry until the next reap, so this is safe while the
        // client table is being walked.
        closeClient(client);
        return;
    }
    if (!client.writable->isEnabled())
        flush(client);
}

void RemoteServer::flush(Client &client)
{
    // Looked at before and after the write: a drop in between is the client reading.
    const qint64 now = m_clock.elapsed();
    noteReading(client, now);
    qsizetype sent = 0;
    const auto result =
        NonBlockingWrite::write(client.fd, NonBlockingWrite::Kind::Socket,
                                client.output.constData(), client.output.size(), sent);
    if (result == NonBlockingWrite::Result::Gone) {
        // The peer is gone: nothing more can reach it.
        client.writeFailed = true;
        client.peerDone = true;
        client.output.clear();
        client.writable->setEnabled(false);
        client.readable->setEnabled(false);
        closeWhenDone(client);
        return;
    }
    client.output.remove(0, sent);
    client.writable->setEnabled(!client.output.isEmpty());
    noteReading(client, now);
    if (client.unreadSinceMs >= 0 && !m_readTimer->isActive())
        watchReading();
    closeWhenDone(client);
}

void RemoteServer::closeWhenDone(Client &client)
{
    if (client.isOpen() && client.peerDone && client.queued == 0 && client.output.isEmpty())
        closeClient(client);
}

void RemoteServer::closeClient(Client &client)
{
    if (!client.isOpen())
        return;
    // The notifiers are taken off the descriptor before it is closed, and deleted once
    // the event that may be calling them is over (or with the server).
    for (auto *notifier : {&client.readable, &client.writable}) {
        (*notifier)->setEnabled(false);
        notifier->release()->deleteLater();
    }
    ::close(client.fd);
    client.fd = -1;
    client.output.clear();
    if (!m_reapQueued) {
        m_reapQueued = true;
        QMetaObject::invokeMethod(this, &RemoteServer::reap, Qt::QueuedConnection);
    }
}

void RemoteServer::reap()
{
    m_reapQueued = false;
    std::erase_if(m_clients, [](const auto &entry) { return !entry.second->isOpen(); });
}
