#include "MonotonicTicker.h"

#include <QSocketNotifier>

#include <cerrno>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

MonotonicTicker::MonotonicTicker(QObject *parent)
    : QObject(parent)
    , m_fallback(this)
{
    m_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &MonotonicTicker::onReadable);
    } else {
        m_fallback.setTimerType(Qt::PreciseTimer);
        m_fallback.setSingleShot(true);
        connect(&m_fallback, &QTimer::timeout, this, &MonotonicTicker::tick);
    }
}

MonotonicTicker::~MonotonicTicker()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 MonotonicTicker::nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void MonotonicTicker::startAt(qint64 dueNs)
{
    if (m_fd < 0) {
        constexpr qint64 kMs = 1000000;
        m_fallback.start(int(qMax<qint64>(0, dueNs - nowNs() + kMs - 1) / kMs));
        return;
    }
    // A zero time would disarm the timer; a due time already past fires at once.
    itimerspec expiry{};
    const qint64 due = qMax<qint64>(dueNs, 1);
    expiry.it_value.tv_sec = time_t(due / 1000000000LL);
    expiry.it_value.tv_nsec = long(due % 1000000000LL);
    timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &expiry, nullptr);
}

void MonotonicTicker::stop()
{
    if (m_fd < 0) {
        m_fallback.stop();
        return;
    }
    itimerspec disarm{};
    timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &disarm, nullptr);
    // An expiry that came before the disarm must not fire later.
    uint64_t expirations = 0;
    while (::read(m_fd, &expirations, sizeof(expirations)) < 0 && errno == EINTR) {
    }
}

void MonotonicTicker::onReadable()
{
    uint64_t expirations = 0;
    ssize_t n;
    while ((n = ::read(m_fd, &expirations, sizeof(expirations))) < 0 && errno == EINTR) {
    }
    // Nothing to read: a stop or a new start came between the wake-up and now.
    if (n != ssize_t(sizeof(expirations)))
        return;
    emit tick();
}
