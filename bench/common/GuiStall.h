#pragma once

// The GUI thread's longest stall, and the same measured at the same time in an idle program:
// on a busy machine a thread that does nothing also waits to be run, and the peer shows how
// long. The peer is the benchmark itself started with "--idle-peer" (a QCoreApplication whose
// only work is the probe's timer) in a session of its own, so that the kernel schedules it as
// another program on the machine, not as a part of the benchmark's session; it follows "start" /
// "stop" lines on its standard input and answers each "stop" with its longest stall in ms.
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// The largest gap between the ticks of a fast timer on the calling thread, less its interval;
// and the largest such gap less the time the thread spent waiting for a processor in it (from
// the kernel's scheduler statistics of the thread): what the thread itself made it wait, by
// work or by blocking (on a lock, a file, the render thread), which a busy machine changes
// little.
class GuiStallProbe : public QObject
{
public:
    explicit GuiStallProbe(int intervalMs = 5)
        : m_intervalMs(intervalMs)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            qint64 onCpu = 0;
            const qint64 waiting = waitingNs(&onCpu);
            m_longest = std::max(m_longest, now - m_last);
            if (waiting >= 0 && m_lastWaiting >= 0)
                if ((now - m_last) - (waiting - m_lastWaiting) > m_longestOwn) {
                    m_longestOwn = (now - m_last) - (waiting - m_lastWaiting);
                    m_longestOwnAt = m_last;
                    m_longestOwnCpu = onCpu - m_lastOnCpu;
                }
            if (waiting >= 0 && onCpu - m_lastOnCpu > m_longestWork) {
                m_longestWork = onCpu - m_lastOnCpu;
                m_longestWorkAt = m_last;
            }
            m_last = now;
            m_lastWaiting = waiting;
            m_lastOnCpu = onCpu;
        });
    }
    ~GuiStallProbe() override
    {
        if (m_schedStat >= 0)
            ::close(m_schedStat);
    }
    void start()
    {
        if (m_schedStat < 0)
            m_schedStat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        m_clock.start();
        m_last = 0;
        m_lastWaiting = waitingNs(&m_lastOnCpu);
        m_longest = 0;
        m_longestOwn = 0;
        m_longestOwnAt = 0;
        m_longestOwnCpu = 0;
        m_longestWork = 0;
        m_longestWorkAt = 0;
        m_timer.start();
    }
    // The longest stall since start(), in ms.
    double stop()
    {
        m_timer.stop();
        return longestMs();
    }
    double longestMs() const { return std::max(0.0, m_longest / 1e6 - m_intervalMs); }
    // The longest stall since start() not counting the waits for a processor, in ms; -1 when
    // the kernel does not keep scheduler statistics.
    double longestOwnMs() const
    {
        return m_schedStat < 0 ? -1.0 : std::max(0.0, m_longestOwn / 1e6 - m_intervalMs);
    }

    // When that stall began, in ms since start().
    double longestOwnAtMs() const { return m_longestOwnAt / 1e6; }
    // The time on a processor in that stall, in ms: the rest is blocking (on the render thread,
    // a lock, a file).
    double longestOwnCpuMs() const { return m_longestOwnCpu / 1e6; }
    // The most time on a processor between two ticks, and when it began, in ms: the longest
    // piece of work the thread did in one go, whatever the machine's load.
    double longestWorkMs() const { return m_longestWork / 1e6; }
    double longestWorkAtMs() const { return m_longestWorkAt / 1e6; }

private:
    // Nanoseconds this thread has waited to run, or -1; `onCpu` takes its time on a processor.
    qint64 waitingNs(qint64 *onCpu) const
    {
        if (m_schedStat < 0)
            return -1;
        char text[96];
        const ssize_t got = ::pread(m_schedStat, text, sizeof text - 1, 0);
        if (got <= 0)
            return -1;
        text[got] = 0;
        long long cpu = 0, waiting = 0;
        if (std::sscanf(text, "%lld %lld", &cpu, &waiting) != 2)
            return -1;
        *onCpu = cpu;
        return waiting;
    }

    const int m_intervalMs;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_schedStat = -1;
    qint64 m_last = 0;
    qint64 m_lastWaiting = -1;
    qint64 m_lastOnCpu = 0;
    qint64 m_longestOwnCpu = 0;
    qint64 m_longestWork = 0;
    qint64 m_longestWorkAt = 0;
    qint64 m_longest = 0;
    qint64 m_longestOwn = 0;
    qint64 m_longestOwnAt = 0;
};

class IdlePeer
{
public:
    static bool isPeerCall(int argc, char **argv) { return argc > 1 && std::strcmp(argv[1], "--idle-peer") == 0; }

    // The peer's whole life; `intervalMs` as the benchmark's own probe.
    static int runPeer(int argc, char **argv, int intervalMs)
    {
        QCoreApplication app(argc, argv);
        GuiStallProbe probe(intervalMs);
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QByteArray pending;
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
            char buffer[256];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                app.quit();
                return;
            }
            pending.append(buffer, int(got));
            for (int end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                const QByteArray line = pending.left(end).trimmed();
                pending.remove(0, end + 1);
                if (line == "start") {
                    probe.start();
                } else if (line == "stop") {
                    std::printf("%.3f\n", probe.stop());
                    std::fflush(stdout);
                }
            }
        });
        std::printf("ready\n");
        std::fflush(stdout);
        return app.exec();
    }

    ~IdlePeer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Starts this program as the peer; false when it did not answer.
    bool start()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setChildProcessModifier([] { ::setsid(); });
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--idle-peer")});
        return m_process.waitForStarted(10000) && readLine() == "ready";
    }
    void beginWindow() { m_process.write("start\n"); }
    // The peer's longest stall since beginWindow(), in ms; -1 when it did not answer.
    double endWindow()
    {
        m_process.write("stop\n");
        bool ok = false;
        const double ms = readLine().toDouble(&ok);
        return ok ? ms : -1.0;
    }

private:
    QByteArray readLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return {};
        }
        return m_process.readLine().trimmed();
    }

    QProcess m_process;
};
