#pragma once

#include "velrecorder_core_global.h"

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Calls a function at a fixed rate on a thread of its own, so that the ticks of a capture
// depend on nothing else the process does (a busy GUI thread made ticks late or lost them).
// Ticks keep to a grid of exact periods on the monotonic clock from the start, so that a
// 16.7 ms period is neither 16 nor 17 ms on average. A late tick still runs (one late frame,
// not a lost one); after it the following ticks keep at least a period minus a millisecond
// apart and so catch up a millisecond each, and grid times already past by a whole period are
// given up rather than caught up.
class VELRECORDER_CORE_EXPORT TickThread
{
public:
    // `tickNs` is the monotonic time at which the tick began running.
    using Tick = std::function<void(qint64 tickNs)>;

    TickThread() = default;
    ~TickThread();
    TickThread(const TickThread &) = delete;
    TickThread &operator=(const TickThread &) = delete;

    // Nanoseconds on CLOCK_MONOTONIC, the clock of the ticks and of capture times.
    static qint64 nowNs();

    // The first tick comes one period after the start. A running thread is stopped first.
    void start(qint64 periodNs, Tick tick, const char *threadName = "velrec-tick");
    // Asks, for threads started from now on, for the lowest real-time priority where the system
    // grants it (a privileged process, or a raised RLIMIT_RTPRIO), so that a loaded machine
    // does not make the ticks late; elsewhere the thread keeps the normal priority. A tick must
    // then do little and never spin.
    void setRealtimePreferred(bool preferred) { m_realtimePreferred = preferred; }
    // Whether the running thread got the real-time priority.
    bool isRealtime() const { return m_realtime.load(); }
    // Returns once no tick runs any more; never call it from inside a tick.
    void stop();
    bool isRunning() const { return m_thread.joinable(); }

    // The due time of the tick after one that ran at `nowNs`, given the grid time it was due at.
    static qint64 nextDue(qint64 gridNs, qint64 periodNs, qint64 nowNs, qint64 *nextGridNs);

private:
    void run(qint64 periodNs);

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    Tick m_tick;
    bool m_realtimePreferred = false;
    std::atomic<bool> m_realtime{false};
};
