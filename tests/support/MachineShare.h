#pragma once

// How much of the machine's processor time other programs used while a test ran: timing checks
// that hold on an idle machine are judged only when the rest of the machine left room for them.
#include <QFile>
#include <QList>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

// Processor time of the whole machine and of this process.
struct CpuTimes
{
    double machineBusy = 0; // seconds, all cores
    double machineTotal = 0;
    double own = 0;

    static CpuTimes now()
    {
        CpuTimes t;
        QFile stat(QStringLiteral("/proc/stat"));
        if (stat.open(QIODevice::ReadOnly)) {
            // "cpu  user nice system idle iowait irq softirq steal ..." in clock ticks.
            const QList<QByteArray> fields = stat.readLine().simplified().split(' ');
            const double tick = double(sysconf(_SC_CLK_TCK));
            for (int i = 1; i < fields.size() && i <= 8; ++i) {
                const double seconds = fields.at(i).toDouble() / tick;
                t.machineTotal += seconds;
                t.machineBusy += i == 4 || i == 5 ? 0 : seconds;
            }
        }
        rusage u {};
        getrusage(RUSAGE_SELF, &u);
        t.own = u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        return t;
    }
};

// Share of the machine's processor time that other programs used between two readings.
inline double othersShare(const CpuTimes &before, const CpuTimes &after)
{
    const double total = after.machineTotal - before.machineTotal;
    if (total <= 0)
        return 1.0;
    const double others = (after.machineBusy - before.machineBusy) - (after.own - before.own);
    return std::clamp(others / total, 0.0, 1.0);
}

// Reads the machine's processor times every quarter second while it lives: a burst of other
// programs (a parallel test starting, say) stalls the test's threads for a moment, and an
// average over the whole run hides it.
class OthersWatch
{
public:
    OthersWatch()
        : m_first(CpuTimes::now())
    {
        m_thread = std::thread([this] {
            CpuTimes previous = m_first;
            std::unique_lock<std::mutex> lock(m_lock);
            while (!m_wake.wait_for(lock, std::chrono::milliseconds(250), [this] { return m_stop; })) {
                const CpuTimes now = CpuTimes::now();
                m_busiest = std::max(m_busiest, othersShare(previous, now));
                previous = now;
            }
        });
    }
    ~OthersWatch() { stop(); }

    // Ends the watch; then average() and busiest() cover the whole run.
    void stop()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
        m_average = othersShare(m_first, CpuTimes::now());
    }
    double average() const { return m_average; }
    double busiest() const { return std::max(m_busiest, m_average); }

private:
    const CpuTimes m_first;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    double m_busiest = 0;
    double m_average = 1.0;
    std::thread m_thread;
};
