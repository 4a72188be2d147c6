/*
 * Catches fatal signals and starts helper programs before the process dies. install() fills
 * g_prepared with paths and argument lists while the process is healthy, so that onCrash() only
 * has to write a few numbers into existing buffers and avoids the heap, which may be damaged or
 * locked. onCrash() starts the dump writer, runs the after-start callback, waits for the writer
 * and lets dieOf() end the process by the same signal. Callbacks run inside the signal handler and
 * must keep to async-signal-safe calls.
 */
#include "CrashHandler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace CrashHandler {

namespace {
// SIGABRT brings in abort(), failed assertions and uncaught C++ exceptions.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kPathSize = 4096;
constexpr size_t kNumberSize = 32;
constexpr size_t kSourceSize = 32;
constexpr size_t kAltStackSize = 64 * 1024;

// Everything the handler needs, filled in before any crash.
struct Prepared
{
    char programPath[kPathSize] = {};
    char dumperPath[kPathSize] = {};
    char reportPath[kPathSize] = {};
    char pid[kNumberSize] = {};
    char tid[kNumberSize] = {};
    char address[kNumberSize] = {};
    char duration[kNumberSize] = {};
    char source[kSourceSize] = {};
    // The entries point into the buffers above, so a number written during the crash reaches the
    // program without touching the list. Copying the struct would leave the pointers aimed at the
    // old one. The sixth slot is the null that execve needs.
    char *dumperArgv[6] = {};
    char *reportArgv[6] = {};
};

Prepared g_prepared;
std::atomic<bool> g_installed{false};
// Never cleared: one crash per process gets a dump.
std::atomic<bool> g_handling{false};
std::atomic<int64_t> g_runStartMs{0};
VetoCallback g_veto = nullptr;
void *g_vetoContext = nullptr;
AfterStartCallback g_afterStart = nullptr;
char g_durationFlag[] = "--duration";
char g_sourceFlag[] = "--source";

int64_t monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // For example, 12 s and 345678901 ns give 12345.
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Writes value in the given base into buffer, with "0x" before hexadecimal.
void formatNumber(char *buffer, size_t size, uint64_t value, unsigned base)
{
    // Digits come out lowest first and are copied back in reverse: 255 in base 16 ends as "0xff".
    // The do-while lets 0 give "0". The longest results, 20 decimal digits or "0x" with 16 hex
    // digits, fit kNumberSize with the terminator.
    char digits[kNumberSize];
    size_t count = 0;
    do {
        const unsigned digit = unsigned(value % base);
        digits[count++] = char(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value != 0 && count < sizeof(digits));
    size_t at = 0;
    if (base == 16 && size > 2) {
        buffer[at++] = '0';
        buffer[at++] = 'x';
    }
    while (count > 0 && at + 1 < size)
        buffer[at++] = digits[--count];
    buffer[at] = '\0';
}

bool copyText(char *target, size_t size, const char *text)
{
    const size_t length = strlen(text);
    // Text that does not fit is refused, not cut, and the target stays as it was.
    if (length + 1 > size)
        return false;
    memcpy(target, text, length + 1);
    return true;
}

// Starts path with argv; true once execve has succeeded in the child (a close-on-exec pipe
// stays silent then, and carries errno otherwise). mayTrace lets the child read this process
// where only ancestors may trace (Yama), before it can get that far.
bool spawn(const char *path, char *const argv[], pid_t *childOut, bool mayTrace)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    // The bare system call copies the process as fork() does but skips the fork handlers, which
    // could wait for a lock the crashed thread holds. SIGCHLD lets waitpid() collect the child.
    const pid_t child = pid_t(syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0));
    if (child < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return false;
    }
    if (child == 0) {
        close(pipeFds[0]);
        execve(path, argv, environ);
        const int error = errno;
        (void)!write(pipeFds[1], &error, sizeof(error));
        // Leaves without exit handlers or stdio flushing, which belong to the parent.
        _exit(127);
    }
    // With this end still open here, the read below would never see end of file after a successful
    // execve.
    close(pipeFds[1]);
    if (mayTrace)
        prctl(PR_SET_PTRACER, child, 0, 0, 0);
    int error = 0;
    ssize_t got;
    do {
        got = read(pipeFds[0], &error, sizeof(error));
    } while (got < 0 && errno == EINTR);
    close(pipeFds[0]);
    // End of file gives 0 and means the program runs; received bytes are the errno of a failed
    // execve, and that child is collected at once.
    if (got > 0) {
        waitpid(child, nullptr, 0);
        return false;
    }
    if (childOut)
        *childOut = child;
    return true;
}

// Restores the default action and sends the signal to this same thread again, so the parent
// process sees the original signal as the cause of death.
void dieOf(int signalNumber)
{
    struct sigaction plain{};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signalNumber, &plain, nullptr);
    // Blocked while the handler runs; delivered with the default action when it returns.
    syscall(SYS_tgkill, getpid(), syscall(SYS_gettid), signalNumber);
}

void onCrash(int signalNumber, siginfo_t *info, void *)
{
    // A second crash, in this or another thread, while the first is being written.
    if (g_handling.exchange(true)) {
        dieOf(signalNumber);
        return;
    }
    // A callback that returns false skips the dump and the report program, but the process still
    // dies.
    if (g_veto && !g_veto(g_vetoContext)) {
        dieOf(signalNumber);
        return;
    }

    Prepared &p = g_prepared;
    formatNumber(p.tid, sizeof(p.tid), uint64_t(syscall(SYS_gettid)), 10);
    formatNumber(p.address, sizeof(p.address), uint64_t(uintptr_t(info ? info->si_addr : nullptr)), 16);
    formatNumber(p.duration, sizeof(p.duration), uint64_t(monotonicMs() - g_runStartMs.load()), 10);

    pid_t dumper = -1;
    // The callback runs only once the dump writer has started, so without that writer no report
    // program is started from here.
    if (spawn(p.dumperPath, p.dumperArgv, &dumper, true)) {
        if (g_afterStart)
            g_afterStart();
        // The dump writer reads this process while it is alive, so dying earlier would take away
        // the stacks it needs.
        while (waitpid(dumper, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    dieOf(signalNumber);
}

void installAltStack()
{
    // After a stack overflow the normal stack has no room for a handler. The setting applies only
    // to the calling thread, and a repeated install() reuses the same memory.
    static char *stackMemory = nullptr;
    if (!stackMemory)
        stackMemory = static_cast<char *>(malloc(kAltStackSize));
    if (!stackMemory)
        return;
    stack_t stack{};
    stack.ss_sp = stackMemory;
    stack.ss_size = kAltStackSize;
    sigaltstack(&stack, nullptr);
}

bool prepare(const char *source)
{
    Prepared &p = g_prepared;
    // readlink() adds no terminator, so one byte is kept free for it.
    const ssize_t length = readlink("/proc/self/exe", p.programPath, sizeof(p.programPath) - 1);
    if (length <= 0)
        return false;
    p.programPath[length] = '\0';
    const char *slash = strrchr(p.programPath, '/');
    if (!slash)
        return false;
    // Includes the slash: "/opt/app/prog" gives 9. The sizeof of each name includes its
    // terminator, so "/opt/app/VelRecorderDumper" needs 9 + 18 = 27 bytes.
    const size_t folderLength = size_t(slash - p.programPath) + 1;
    static const char kDumper[] = "VelRecorderDumper";
    static const char kReport[] = "Brakwell";
    if (folderLength + sizeof(kDumper) > kPathSize || folderLength + sizeof(kReport) > kPathSize)
        return false;
    memcpy(p.dumperPath, p.programPath, folderLength);
    memcpy(p.dumperPath + folderLength, kDumper, sizeof(kDumper));
    memcpy(p.reportPath, p.programPath, folderLength);
    memcpy(p.reportPath + folderLength, kReport, sizeof(kReport));
    // At most 31 bytes; a longer source makes install() stop before it sets any handler.
    if (!copyText(p.source, sizeof(p.source), source))
        return false;
    formatNumber(p.pid, sizeof(p.pid), uint64_t(getpid()), 10);
    copyText(p.tid, sizeof(p.tid), "0");
    copyText(p.address, sizeof(p.address), "0x0");
    copyText(p.duration, sizeof(p.duration), "0");

    p.dumperArgv[0] = p.dumperPath;
    p.dumperArgv[1] = p.programPath;
    p.dumperArgv[2] = p.pid;
    p.dumperArgv[3] = p.tid;
    p.dumperArgv[4] = p.address;
    p.dumperArgv[5] = nullptr;
    p.reportArgv[0] = p.reportPath;
    p.reportArgv[1] = g_durationFlag;
    p.reportArgv[2] = p.duration;
    p.reportArgv[3] = g_sourceFlag;
    p.reportArgv[4] = p.source;
    p.reportArgv[5] = nullptr;
    return true;
}
} // namespace

void install(const char *source)
{
    // The first successful install() fixes the start of the run. It overwrites a value set
    // earlier, so setRunTimerStart() belongs after it.
    if (!g_installed.load())
        g_runStartMs.store(monotonicMs());
    if (!prepare(source ? source : ""))
        return;
    // Replaces a callback set before, so setAfterStartCallback() also has to follow install().
    g_afterStart = startCrashReportProgram;
    installAltStack();
    struct sigaction action{};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // Comes last, since a crash may arrive right after the first handler is set and needs
    // everything above in place.
    for (int signalNumber : kSignals)
        sigaction(signalNumber, &action, nullptr);
    g_installed.store(true);
}

bool isInstalled()
{
    return g_installed.load();
}

void setVetoCallback(VetoCallback callback, void *context)
{
    g_veto = callback;
    g_vetoContext = context;
}

void setAfterStartCallback(AfterStartCallback callback)
{
    g_afterStart = callback;
}

void setRunTimerStart(int64_t monotonicMsValue)
{
    // Must be milliseconds of CLOCK_MONOTONIC, because onCrash() subtracts it from that clock.
    g_runStartMs.store(monotonicMsValue);
}

void startCrashReportProgram()
{
    // Not waited for: it reports while the dump writer is still writing, and outlives us.
    if (spawn(g_prepared.reportPath, g_prepared.reportArgv, nullptr, false))
        return;
    // Plain write() calls, since this runs in the signal handler, where stdio could block on a
    // held lock.
    static const char kAbsent[] = "[Crash] no crash-report program at: ";
    (void)!write(STDERR_FILENO, kAbsent, sizeof(kAbsent) - 1);
    (void)!write(STDERR_FILENO, g_prepared.reportPath, strlen(g_prepared.reportPath));
    (void)!write(STDERR_FILENO, "\n", 1);
}

} // namespace CrashHandler
