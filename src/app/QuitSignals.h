#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP end the run through the event loop, like closing the panel (a
// logout, Ctrl+C in the terminal, kill): the handler only writes the signal's number into a
// pipe, and the notifier on its other end calls onSignal with it in the main thread, where
// everything may be done. A second one of them while that is under way ends the process at
// once, as without a handler.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(std::function<void(int)> onSignal, QObject *parent = nullptr);
    // The signals get their previous handling back.
    ~QuitSignals() override;

    bool installed() const { return m_readFd >= 0; }
    // A signal has come (and onSignal has run or is running).
    bool received() const { return m_received; }

private:
    void onReadable();

    std::function<void(int)> m_onSignal;
    int m_readFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_received = false;
};
