/*
 * Carries SIGTERM from the signal handler into the Qt event loop through a socket pair. The
 * handler writes to the first descriptor, a notifier watches the second, and onSignalByte emits
 * terminationRequested.
 */
#include "UnixSignalWatcher.h"

#include <QDebug>
#include <QSocketNotifier>

#include <csignal>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// One watcher per process: the signal disposition is process-wide.
int g_signalFds[2] = {-1, -1};

void onTerminationSignal(int)
{
    // The handler can interrupt code that is about to read errno, so the value is put back after
    // write.
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already carries a pending request, so a failed write loses nothing.
    [[maybe_unused]] auto written = ::write(g_signalFds[0], &byte, sizeof(byte));
    errno = savedErrno;
}
} // namespace

UnixSignalWatcher::UnixSignalWatcher(QObject *parent)
    : QObject(parent)
{
    if (g_signalFds[0] != -1) {
        qWarning() << "[Signal] a termination watcher is already installed";
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalFds) != 0) {
        qWarning() << "[Signal] socketpair failed:" << strerror(errno);
        g_signalFds[0] = g_signalFds[1] = -1;
        return;
    }

    m_notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignalWatcher::onSignalByte);

    // Installed last, when the descriptors and the notifier are ready for the first signal.
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

UnixSignalWatcher::~UnixSignalWatcher()
{
    // A watcher that installed nothing must leave the descriptors and the handler of the active
    // one alone.
    if (!m_notifier)
        return;
    ::signal(SIGTERM, SIG_DFL);
    delete m_notifier;
    ::close(g_signalFds[0]);
    ::close(g_signalFds[1]);
    g_signalFds[0] = g_signalFds[1] = -1;
}

void UnixSignalWatcher::onSignalByte()
{
    char buffer[16];
    // Empties the non-blocking socket, so several signals that arrive together lead to one
    // emission.
    while (::read(g_signalFds[1], buffer, sizeof(buffer)) > 0) {
    }
    emit terminationRequested();
}
