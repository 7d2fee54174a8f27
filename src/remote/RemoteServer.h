#pragma once

#include "remote/RemoteProtocol.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <map>
#include <memory>

class RemoteBoard;
class QSocketNotifier;
class QTimer;

// The remote control: a local socket that takes the line protocol of
// docs/remote-control.md from any number of clients and runs each command through the
// control panel's own controls. Commands run one at a time in the order they arrived, also
// when a handler lets window events run in the middle of its work.
//
// The socket is a plain AF_UNIX stream socket watched by socket notifiers, so the program
// needs no network library: every descriptor is non-blocking, answers a client does not
// read yet wait in its own queue, and no client can hold up the board.
class RemoteServer : public QObject
{
    Q_OBJECT

public:
    explicit RemoteServer(RemoteBoard &board, QObject *parent = nullptr);
    // Clients see their connection end, after what was already answered to them; the
    // socket file is removed.
    ~RemoteServer() override;

    // <user's runtime folder>/<program base name>.sock (see RuntimeFolder); empty, with why,
    // when there is no safe folder for it.
    static QString defaultSocketPath(QString *why = nullptr);

    // Listens at path, owner-only. A socket file left by an ended run is replaced; one that
    // another running program still answers is left alone and listening fails, as it does
    // when something other than a socket is there. On failure error (when given) says why.
    bool listen(const QString &path, QString *error = nullptr);
    QString socketPath() const { return m_path; }

    // Clients beyond this many are refused with an error line. Watchers take at most all
    // places but one, so that a command can always get through.
    static constexpr int MaxClients = 64;
    static constexpr int MaxWatchers = MaxClients - 1;
    // A client that lets more answer bytes than this pile up unread is disconnected.
    static constexpr qint64 MaxPendingOutput = 1 << 20;
    // A client with this many lines waiting to run is not read from until they have run.
    static constexpr int MaxQueuedLines = 256;
    // A client that has sent nothing for this long (unless it watches) or has held half a
    // line for this long is told so and disconnected, so that idle connections cannot keep
    // the places taken.
    static constexpr int DefaultIdleTimeoutMs = 30000;
    void setIdleTimeout(int ms);
    // A client that has had answers or watch lines waiting for it and has read none of
    // them for this long is disconnected: a watcher that never reads would otherwise hold
    // its place for ever, since a few lines a minute take days to reach MaxPendingOutput.
    static constexpr int DefaultUnreadTimeoutMs = 10 * 60 * 1000;
    void setUnreadTimeout(int ms);

    int clientCount() const;

private:
    struct Client;

    void onConnection();
    void onReadable(quint64 id);
    void onWritable(quint64 id);
    void runQueue();
    void scheduleQueue();
    void answerWhileBusy();
    void closeIdleClients();
    void watchIdleness();
    void closeClientsThatDoNotRead();
    void watchReading();
    void noteReading(Client &client, qint64 now);
    int watcherCount() const;
    bool busyWithABox() const;
    QByteArray run(quint64 id, const RemoteProtocol::LineSplitter::Line &line);
    void reportChange();
    void send(Client &client, const QByteArray &line);
    void flush(Client &client);
    void closeWhenDone(Client &client);
    void closeClient(Client &client);
    void reap();
    Client *find(quint64 id) const;

    RemoteBoard &m_board;
    QString m_path;
    int m_listenFd = -1;
    std::unique_ptr<QSocketNotifier> m_listenNotifier;
    // The socket file made by listen(), so that closing removes only that one.
    quint64 m_fileDevice = 0;
    quint64 m_fileInode = 0;
    // Clients by a number never used twice: a command's answer finds its client, or finds
    // it gone, whatever ran in between.
    std::map<quint64, std::unique_ptr<Client>> m_clients;
    quint64 m_nextId = 1;
    // Each client's lines wait in its own queue; the client served least recently goes
    // next, one line at a time, with the event loop running in between.
    quint64 m_turns = 0;
    bool m_running = false;
    bool m_queueScheduled = false;
    int m_idleTimeoutMs = DefaultIdleTimeoutMs;
    QElapsedTimer m_clock;
    QTimer *m_idleTimer = nullptr;
    int m_unreadTimeoutMs = DefaultUnreadTimeoutMs;
    QTimer *m_readTimer = nullptr;
    bool m_reapQueued = false;
};
