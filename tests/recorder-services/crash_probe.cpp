// A program that crashes on purpose, with the recorder's crash handling installed the way the
// recorder installs it (before main):  crash_probe main|thread
#include "CrashHandler.h"

#include <cstdio>
#include <cstring>
#include <thread>

namespace {
const bool g_installed = [] {
    CrashHandler::install("Record");
    return CrashHandler::isInstalled();
}();

bool reportEveryCrash(void *)
{
    return true;
}
} // namespace

// Not inlined and not static, so the stack report can name it.
__attribute__((noinline, noipa)) void deliberateCrashInProbe(volatile int *target)
{
    *target = 42;
}

int main(int argc, char *argv[])
{
    CrashHandler::setVetoCallback(reportEveryCrash, nullptr);
    if (!g_installed) {
        std::fprintf(stderr, "crash handler not installed\n");
        return 3;
    }
    volatile int *nowhere = nullptr;
    if (argc > 1 && std::strcmp(argv[1], "thread") == 0) {
        std::thread worker([nowhere] { deliberateCrashInProbe(nowhere); });
        worker.join();
    } else {
        deliberateCrashInProbe(nowhere);
    }
    return 0;
}
