#pragma once

// Where the GUI thread spends its stalls. A watchdog thread notices when the GUI thread's
// heartbeat (a 2 ms timer) is older than a threshold, then samples the GUI thread's stack every
// 10 ms with a signal while the stall lasts, and reads the kernel's scheduler statistics of the
// thread at both ends: time on a processor against time waiting in the run queue tells work on
// the GUI thread apart from a machine too busy to run it. report() prints the longest stalls
// with their stacks, most frequent first.
//
// Used by the benchmarks when VELREC_STALL_TRACE is set (its value: the threshold in ms, 30
// when not a number).
#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <map>
#include <pthread.h>
#include <signal.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <sys/syscall.h>

namespace StallTraceDetail {

constexpr int MaxFrames = 48;

struct Sample
{
    void *frames[MaxFrames];
    std::atomic<int> count{0};
    std::atomic<bool> taken{false};
};

inline Sample &slot()
{
    static Sample sample;
    return sample;
}

inline void onSignal(int)
{
    Sample &s = slot();
    const int saved = errno;
    s.count = backtrace(s.frames, MaxFrames);
    s.taken = true;
    errno = saved;
}

inline qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Nanoseconds on a processor and waiting to run, from /proc/self/task/<tid>/schedstat.
inline bool schedStat(pid_t tid, qint64 *onCpu, qint64 *waiting)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", int(tid));
    FILE *file = std::fopen(path, "r");
    if (!file)
        return false;
    long long a = 0, b = 0;
    const bool ok = std::fscanf(file, "%lld %lld", &a, &b) == 2;
    std::fclose(file);
    *onCpu = a;
    *waiting = b;
    return ok;
}

// The thread's state letter and its kernel stack (readable by root only), as one text.
inline std::string kernelSide(pid_t tid)
{
    std::string text;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", int(tid));
    if (FILE *file = std::fopen(path, "r")) {
        char line[512];
        if (std::fgets(line, sizeof line, file)) {
            const char *close = std::strrchr(line, ')');
            if (close && close[1] == ' ')
                text = std::string("state ") + close[2];
        }
        std::fclose(file);
    }
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stack", int(tid));
    if (FILE *file = std::fopen(path, "r")) {
        char line[256];
        for (int i = 0; i < 8 && std::fgets(line, sizeof line, file); ++i) {
            char *plus = std::strchr(line, '+');
            if (plus)
                *plus = 0;
            const char *name = std::strchr(line, ']');
            text += std::string(" < ") + (name ? name + 2 : line);
        }
        std::fclose(file);
    }
    return text;
}

inline std::string symbolOf(void *address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_sname) {
        char text[160];
        const char *file = info.dli_fname ? std::strrchr(info.dli_fname, '/') : nullptr;
        std::snprintf(text, sizeof text, "%p %s+%#lx", address, file ? file + 1 : "?",
                      (unsigned long)((char *)address - (char *)info.dli_fbase));
        return text;
    }
    int status = 0;
    char *demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : info.dli_sname;
    std::free(demangled);
    if (name.size() > 150)
        name = name.substr(0, 150) + "...";
    return name;
}

} // namespace StallTraceDetail

class StallTrace : public QObject
{
public:
    struct Stall
    {
        double ms = 0;
        double cpuMs = 0;
        double waitMs = 0;
        double atMs = 0;
        std::vector<std::vector<void *>> samples;
        std::vector<std::string> kernel;
    };

    // Null when VELREC_STALL_TRACE is not set.
    static StallTrace *fromEnvironment()
    {
        const QByteArray value = qgetenv("VELREC_STALL_TRACE");
        if (value.isEmpty())
            return nullptr;
        const int threshold = value.toInt();
        return new StallTrace(threshold > 0 ? threshold : 30);
    }

    explicit StallTrace(int thresholdMs)
        : m_thresholdNs(qint64(thresholdMs) * 1000000)
    {
        void *warm[4];
        backtrace(warm, 4);  // loads the unwinder outside the signal handler
        struct sigaction action{};
        action.sa_handler = &StallTraceDetail::onSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGPROF, &action, nullptr);
        m_gui = pthread_self();
        m_guiTid = pid_t(syscall(SYS_gettid));
        m_heartbeat.setTimerType(Qt::PreciseTimer);
        m_heartbeat.setInterval(2);
        connect(&m_heartbeat, &QTimer::timeout, this, [this] { m_beat = StallTraceDetail::nowNs(); });
    }

    ~StallTrace() override { stop(); }

    void start()
    {
        stop();
        m_stalls.clear();
        m_origin = StallTraceDetail::nowNs();
        m_beat = m_origin;
        m_heartbeat.start();
        m_running = true;
        m_watchdog = std::thread([this] { watch(); });
    }

    void stop()
    {
        m_heartbeat.stop();
        m_running = false;
        if (m_watchdog.joinable())
            m_watchdog.join();
    }

    // The `count` longest stalls with their stacks (at most `frames` frames each), then the
    // `count` stalls the thread itself is most to blame for: their length less the time spent
    // waiting for a processor (work, or blocking on a lock, a file or another thread). On a busy
    // machine the longest stalls are mostly waits to run; the second list finds our own work.
    void report(const char *title, int count = 3, int frames = 28) const
    {
        std::vector<const Stall *> order;
        for (const Stall &stall : m_stalls)
            order.push_back(&stall);
        std::sort(order.begin(), order.end(), [](const Stall *a, const Stall *b) { return a->ms > b->ms; });
        std::fprintf(stderr, "== stall trace: %s: %zu stalls over %lld ms\n", title, m_stalls.size(),
                     m_thresholdNs / 1000000);
        print(order, count, frames);
        const auto own = [](const Stall *s) { return s->ms - s->waitMs; };
        std::sort(order.begin(), order.end(), [&](const Stall *a, const Stall *b) { return own(a) > own(b); });
        std::fprintf(stderr, "== stall trace: %s: the stalls with the most time not waiting to run\n", title);
        print(order, count, frames);
    }

private:
    static void print(const std::vector<const Stall *> &order, int count, int frames)
    {
        for (size_t i = 0; i < order.size() && int(i) < count; ++i) {
            const Stall &stall = *order[i];
            std::fprintf(stderr, "-- stall %.1f ms at %.0f ms: on a processor %.1f ms, waiting to run %.1f ms, "
                                 "%zu samples\n",
                         stall.ms, stall.atMs, stall.cpuMs, stall.waitMs, stall.samples.size());
            std::map<std::vector<void *>, int> distinct;
            for (const auto &sample : stall.samples)
                ++distinct[sample];
            std::vector<std::pair<int, const std::vector<void *> *>> ranked;
            for (const auto &entry : distinct)
                ranked.push_back({entry.second, &entry.first});
            std::sort(ranked.begin(), ranked.end(), [](auto &a, auto &b) { return a.first > b.first; });
            std::map<std::string, int> states;
            for (const std::string &text : stall.kernel)
                ++states[text];
            for (const auto &entry : states)
                std::fprintf(stderr, "   kernel %d x %s\n", entry.second, entry.first.c_str());
            for (size_t k = 0; k < ranked.size() && k < 3; ++k) {
                std::fprintf(stderr, "   %d x\n", ranked[k].first);
                const auto &stack = *ranked[k].second;
                // The first two frames are the handler and the signal trampoline.
                for (size_t f = 2; f < stack.size() && int(f) < frames + 2; ++f)
                    std::fprintf(stderr, "      %s\n", StallTraceDetail::symbolOf(stack[f]).c_str());
            }
        }
    }

    void watch()
    {
        using namespace StallTraceDetail;
        bool stalled = false;
        Stall current;
        qint64 cpu0 = 0, wait0 = 0, lastSample = 0;
        while (m_running) {
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            const qint64 now = nowNs();
            const qint64 beat = m_beat.load();
            if (now - beat > m_thresholdNs) {
                if (!stalled) {
                    stalled = true;
                    current = Stall();
                    current.atMs = (beat - m_origin) / 1e6;
                    schedStat(m_guiTid, &cpu0, &wait0);
                    lastSample = 0;
                }
                if (now - lastSample >= 10000000) {
                    lastSample = now;
                    takeSample(&current);
                }
            } else if (stalled) {
                stalled = false;
                qint64 cpu1 = cpu0, wait1 = wait0;
                schedStat(m_guiTid, &cpu1, &wait1);
                current.ms = (beat - m_origin) / 1e6 - current.atMs;
                current.cpuMs = (cpu1 - cpu0) / 1e6;
                current.waitMs = (wait1 - wait0) / 1e6;
                m_stalls.push_back(std::move(current));
            }
        }
    }

    void takeSample(Stall *stall)
    {
        using namespace StallTraceDetail;
        stall->kernel.push_back(kernelSide(m_guiTid));
        Sample &s = slot();
        s.taken = false;
        pthread_kill(m_gui, SIGPROF);
        const qint64 deadline = nowNs() + 20000000;
        while (!s.taken.load() && nowNs() < deadline)
            std::this_thread::yield();
        if (s.taken.load())
            stall->samples.emplace_back(s.frames, s.frames + s.count.load());
    }

    const qint64 m_thresholdNs;
    pthread_t m_gui;
    pid_t m_guiTid = 0;
    QTimer m_heartbeat;
    std::atomic<qint64> m_beat{0};
    std::atomic<bool> m_running{false};
    qint64 m_origin = 0;
    std::thread m_watchdog;
    std::vector<Stall> m_stalls;
};
