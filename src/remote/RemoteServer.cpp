#include "remote/RemoteServer.h"

#include "app/Form1.h"
#include "base/ApiLib.h"
#include "panel/frmCtl.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/socket.h>
#include <unistd.h>

using RemoteProtocol::Command;

namespace {

// How long a socket file that is already there gets to prove a live program behind it.
constexpr int ProbeMs = 300;

// The socket file is the owner's only; the peer's own credentials are asked as well, so
// that a socket reached some other way still serves nobody else.
bool peerIsOwner(const QLocalSocket *socket)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    const auto fd = int(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

} // namespace

RemoteServer::RemoteServer(Form1 &display, QObject *parent)
    : QObject(parent)
    , m_display(display)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.setMaxPendingConnections(MaxClients);
    connect(&m_server, &QLocalServer::newConnection, this, &RemoteServer::onNewConnection);
    if (frmCtl *ctl = m_display.controlPanel())
        connect(ctl, &frmCtl::displayChanged, this, &RemoteServer::reportChange);
}

RemoteServer::~RemoteServer()
{
    // Clients see their connection end; closing removes the socket file.
    const auto sockets = m_clients.keys();
    m_clients.clear();
    for (QLocalSocket *socket : sockets) {
        socket->disconnect(this);
        delete socket;
    }
    m_server.close();
}

QString RemoteServer::defaultSocketPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return ApiLib::JoinPath(dir, ApiLib::ProgramBaseName() + QStringLiteral(".sock"));
}

bool RemoteServer::listen(const QString &path, QString *error)
{
    if (QFileInfo::exists(path)) {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(ProbeMs)) {
            probe.abort();
            if (error)
                *error = QStringLiteral("another program already answers at %1").arg(path);
            return false;
        }
        QLocalServer::removeServer(path);
    }
    if (!m_server.listen(path)) {
        if (error)
            *error = QStringLiteral("cannot listen at %1: %2").arg(path, m_server.errorString());
        return false;
    }
    return true;
}

void RemoteServer::onNewConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        if (!peerIsOwner(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (m_clients.size() >= MaxClients) {
            socket->write(RemoteProtocol::errorLine(QStringLiteral("too many clients")) + '\n');
            socket->disconnectFromServer();
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        m_clients.insert(socket, Client{});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this,
                [this, socket] { onDisconnected(socket); });
        // Bytes that came with the connection.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void RemoteServer::onDisconnected(QLocalSocket *socket)
{
    m_clients.remove(socket);
    socket->deleteLater();
}

void RemoteServer::onReadyRead(QLocalSocket *socket)
{
    auto it = m_clients.find(socket);
    if (it == m_clients.end())
        return;
    const QByteArray bytes = socket->readAll();
    for (const auto &line : it->splitter.feed(bytes))
        m_queue.append(PendingLine{socket, line});
    runQueue();
}

void RemoteServer::runQueue()
{
    // A handler that lets events run (the strip, a reset) may bring more lines in here:
    // they wait for the command in hand to finish.
    if (m_running)
        return;
    m_running = true;
    while (!m_queue.isEmpty()) {
        const PendingLine next = m_queue.takeFirst();
        QLocalSocket *socket = next.socket.data();
        if (!socket || !m_clients.contains(socket))
            continue;
        const QByteArray answer = run(socket, next.line);
        if (next.socket && m_clients.contains(socket))
            send(socket, answer);
    }
    m_running = false;
}

QByteArray RemoteServer::run(QLocalSocket *socket, const RemoteProtocol::LineSplitter::Line &line)
{
    if (line.tooLong)
        return RemoteProtocol::errorLine(QStringLiteral("line too long"));
    const auto parsed = RemoteProtocol::parse(line.text);
    if (const auto *refusal = std::get_if<RemoteProtocol::Refusal>(&parsed))
        return RemoteProtocol::errorLine(refusal->reason);
    const RemoteProtocol::Request &r = std::get<RemoteProtocol::Request>(parsed);

    frmCtl *ctl = m_display.controlPanel();
    if (!ctl)
        return RemoteProtocol::errorLine(QStringLiteral("the control panel is not there"));
    const QString disabled = QStringLiteral("not available now");
    bool done = true;
    switch (r.command) {
    case Command::State:
        return RemoteProtocol::stateLine(boardState());
    case Command::Watch: {
        Client &c = m_clients[socket];
        c.watching = true;
        c.lastState = RemoteProtocol::stateLine(boardState());
        return c.lastState;
    }
    case Command::Route:
        done = ctl->enterRoute(r.route, r.section);
        break;
    case Command::Next:
        done = ctl->pressControl(frmCtl::Control::DataNext);
        break;
    case Command::Back:
        done = ctl->pressControl(frmCtl::Control::DataBack);
        break;
    case Command::TapeNext:
        done = ctl->pressControl(frmCtl::Control::TapeNext);
        break;
    case Command::TapeBack:
        done = ctl->pressControl(frmCtl::Control::TapeBack);
        break;
    case Command::TapeStop:
        done = ctl->pressControl(frmCtl::Control::TapeStop);
        break;
    case Command::Clear:
        done = ctl->setDisplayClear(r.on);
        break;
    case Command::Night:
        done = ctl->setNightFare(r.on);
        break;
    case Command::Backlight:
        done = ctl->selectBacklight(r.backlight);
        break;
    }
    return done ? RemoteProtocol::okLine() : RemoteProtocol::errorLine(disabled);
}

RemoteProtocol::BoardState RemoteServer::boardState() const
{
    RemoteProtocol::BoardState s;
    if (const frmCtl *ctl = m_display.controlPanel()) {
        const frmCtl::PanelState p = ctl->panelState();
        s.route = p.route;
        s.section = p.section;
        s.row = p.row;
        s.stop = p.stop;
        s.night = p.night;
        s.clear = p.clear;
        s.backlight = p.backlight;
        s.ready = p.ready;
    }
    s.fares = m_display.fareTexts();
    s.tickets = m_display.ticketTexts();
    return s;
}

void RemoteServer::reportChange()
{
    QByteArray now;
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if (!it->watching)
            continue;
        if (now.isEmpty())
            now = RemoteProtocol::stateLine(boardState());
        if (now == it->lastState)
            continue;
        it->lastState = now;
        send(it.key(), now);
    }
}

void RemoteServer::send(QLocalSocket *socket, const QByteArray &line)
{
    socket->write(line + '\n');
    // Ended later, not here: this may run while the client table is being walked.
    if (socket->bytesToWrite() > MaxPendingOutput)
        QMetaObject::invokeMethod(socket, &QLocalSocket::abort, Qt::QueuedConnection);
}
