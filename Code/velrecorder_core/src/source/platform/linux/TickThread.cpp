/*
 * Runs a callback periodically on a dedicated thread. start() launches run(), which alternates
 * between a timed wait and a tick, with nextDue() choosing each deadline. stop() sets a flag under
 * the mutex, wakes the wait and joins the thread.
 */
#include "TickThread.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <chrono>

TickThread::~TickThread()
{
    stop();
}

qint64 TickThread::nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void TickThread::start(qint64 periodNs, Tick tick, const char *threadName)
{
    // Must come before m_tick is replaced, since run() calls it without holding the lock.
    stop();
    m_tick = std::move(tick);
    m_stop = false;
    m_realtime = false;
    m_thread = std::thread([this, periodNs] { run(periodNs); });
    pthread_setname_np(m_thread.native_handle(), threadName);

}

void TickThread::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    m_tick = nullptr;
}

qint64 TickThread::nextDue(qint64 gridNs, qint64 periodNs, qint64 nowNs, qint64 *nextGridNs)
{
    constexpr qint64 kMs = 1000000;
    qint64 grid = gridNs + periodNs;
    // With a 10 ms period, grid 0 and a tick run at 35 ms, the grid moves from 10 to 40, and the
    // due time is max(40, 35 + 10 - 1) = 44 ms. If that tick runs on time, the next is due at 53
    // against grid 50.
    if (grid <= nowNs)
        grid += ((nowNs - grid) / periodNs + 1) * periodNs;
    *nextGridNs = grid;
    return qMax(grid, nowNs + periodNs - kMs);
}

void TickThread::run(qint64 periodNs)
{
    periodNs = qMax<qint64>(1, periodNs);
    // Before the first tick, so that every tick runs at the priority reported.
    if (m_realtimePreferred) {
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        m_realtime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    }
    qint64 grid = nowNs();
    // Passing a grid one period back makes nextDue() land on the present, count it as past and
    // step to one full period from now.
    qint64 due = nextDue(grid - periodNs, periodNs, grid, &grid);
    // steady_clock is CLOCK_MONOTONIC, and waits on it are absolute (pthread_cond_clockwait).
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        const Clock::time_point at{std::chrono::nanoseconds(due)};
        if (m_wake.wait_until(lock, at, [this] { return m_stop; }))
            break;
        // Unlocked during the tick so that stop() can set m_stop meanwhile; the loop sees it once
        // the callback returns.
        lock.unlock();
        const qint64 now = nowNs();
        m_tick(now);
        due = nextDue(grid, periodNs, now, &grid);
        lock.lock();
    }
}
