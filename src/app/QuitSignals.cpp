#include "app/QuitSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> Handled = {SIGTERM, SIGINT, SIGHUP};

// Only what a signal handler may touch.
volatile std::sig_atomic_t writeFd = -1;
volatile std::sig_atomic_t pending = 0;
struct sigaction previous[3];

void onSignal(int sig)
{
    if (pending != 0) {
        // Already ending and asked again: end now.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    pending = 1;
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(sig);
    // A full pipe already holds a wake-up, and a handler can do nothing else about a
    // failed write: the result is looked at only to say so.
    if (writeFd >= 0 && ::write(writeFd, &byte, 1) != 1) {
    }
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(std::function<void(int)> onSignal, QObject *parent)
    : QObject(parent)
    , m_onSignal(std::move(onSignal))
{
    int fds[2];
    // On failure m_readFd stays -1, and the destructor has nothing to undo.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_readFd = fds[0];
    writeFd = fds[1];
    pending = 0;
    m_notifier = std::make_unique<QSocketNotifier>(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitSignals::onReadable);
    struct sigaction action
    {};
    action.sa_handler = ::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < Handled.size(); ++i)
        ::sigaction(Handled[i], &action, &previous[i]);
}

QuitSignals::~QuitSignals()
{
    if (m_readFd < 0)
        return;
    for (std::size_t i = 0; i < Handled.size(); ++i)
        ::sigaction(Handled[i], &previous[i], nullptr);
    m_notifier.reset();
    const int fd = writeFd;
    writeFd = -1;
    ::close(fd);
    ::close(m_readFd);
}

void QuitSignals::onReadable()
{
    unsigned char byte = 0;
    if (::read(m_readFd, &byte, 1) != 1 || m_received)
        return;
    m_received = true;
    m_notifier->setEnabled(false);
    if (m_onSignal)
        m_onSignal(byte);
}
