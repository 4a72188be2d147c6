/*
 * Prints how long start-up steps took, measured from the moment the kernel created the process.
 * mark combines that time with the processor time of the process and of the calling thread;
 * markFirstFrame hooks each root window to call mark once. Both do nothing unless enabled() is
 * true.
 */
#include "StartupTrace.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace StartupTrace {

namespace {
double monotonicMs(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The kernel's start time of this process (field 22 of /proc/self/stat, in clock ticks since
// boot); -1 when it cannot be read.
double processStartBootMs()
{
    FILE *stat = std::fopen("/proc/self/stat", "r");
    if (!stat)
        return -1;
    char line[1024] = {};
    const size_t length = std::fread(line, 1, sizeof line - 1, stat);
    std::fclose(stat);
    line[length] = '\0';
    // The command name may hold blanks and parentheses: fields are counted after the last ')'.
    const char *field = std::strrchr(line, ')');
    if (!field)
        return -1;
    // The last ')' ends field 2 and each pass moves to the next blank, so after 20 passes the
    // pointer is at the blank before field 22.
    for (int index = 2; index < 22 && field; ++index)
        field = std::strchr(field + 1, ' ');
    if (!field)
        return -1;
    const double ticks = std::strtod(field + 1, nullptr);
    // At 100 ticks per second, 12345 ticks give 123450 ms.
    return ticks * 1e3 / double(sysconf(_SC_CLK_TCK));
}
} // namespace

bool enabled()
{
    // Read once and kept, so later changes to the environment have no effect.
    static const bool on = [] {
        const char *value = std::getenv("VELREC_STARTUP_TRACE");
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return on;
}

double sinceProcessStart()
{
    static const double startBootMs = processStartBootMs();
    if (startBootMs < 0)
        return -1;
    // CLOCK_BOOTTIME includes time spent in suspend, as the kernel's start time does;
    // CLOCK_MONOTONIC would not match it.
    return monotonicMs(CLOCK_BOOTTIME) - startBootMs;
}

void mark(const char *step)
{
    if (!enabled())
        return;
    std::fprintf(stderr, "[Startup] %8.1f ms, cpu %8.1f ms, thread %8.1f ms: %s\n", sinceProcessStart(),
                 monotonicMs(CLOCK_PROCESS_CPUTIME_ID), monotonicMs(CLOCK_THREAD_CPUTIME_ID), step);
    std::fflush(stderr);
}

void markFirstFrame(QQmlApplicationEngine &engine)
{
    if (!enabled())
        return;
    for (QObject *root : engine.rootObjects()) {
        auto *window = qobject_cast<QQuickWindow *>(root);
        if (!window)
            continue;
        // The lambda needs the connection that connect has yet to return, so both share one object
        // that is filled in afterwards. The direct connection runs mark on the thread that emits
        // frameSwapped, which may be the render thread.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [connection] {
            QObject::disconnect(*connection);
            mark("first frame");
        }, Qt::DirectConnection);
    }
}

} // namespace StartupTrace
