#pragma once

#include "remote/RemoteProtocol.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>

class Form1;
class QLocalSocket;

// The remote control: a local socket that takes the line protocol of
// docs/remote-control.md from any number of clients and runs each command through the
// control panel's own controls. Commands run one at a time in the order they arrived, also
// when a handler lets window events run in the middle of its work.
class RemoteServer : public QObject
{
    Q_OBJECT

public:
    explicit RemoteServer(Form1 &display, QObject *parent = nullptr);
    ~RemoteServer() override;

    // <user's runtime folder>/<program base name>.sock
    static QString defaultSocketPath();

    // Listens at path, owner-only. A socket file left by an ended run is replaced; one that
    // another running program still answers is left alone and listening fails. On failure
    // error (when given) says why.
    bool listen(const QString &path, QString *error = nullptr);
    QString socketPath() const { return m_server.fullServerName(); }

    // Clients beyond this many are refused with an error line.
    static constexpr int MaxClients = 64;
    // A client that lets more answer bytes than this pile up unread is disconnected.
    static constexpr qint64 MaxPendingOutput = 1 << 20;

    int clientCount() const { return int(m_clients.size()); }

    // The board's state as the state command reports it.
    RemoteProtocol::BoardState boardState() const;

private:
    struct Client
    {
        RemoteProtocol::LineSplitter splitter;
        bool watching = false;
        QByteArray lastState;
    };
    struct PendingLine
    {
        QPointer<QLocalSocket> socket;
        RemoteProtocol::LineSplitter::Line line;
    };

    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);
    void onDisconnected(QLocalSocket *socket);
    void runQueue();
    QByteArray run(QLocalSocket *socket, const RemoteProtocol::LineSplitter::Line &line);
    void reportChange();
    void send(QLocalSocket *socket, const QByteArray &line);

    Form1 &m_display;
    QLocalServer m_server;
    QHash<QLocalSocket *, Client> m_clients;
    QList<PendingLine> m_queue;
    bool m_running = false;
};
