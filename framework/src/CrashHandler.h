#pragma once

#include <cstdint>

// Hands a crash of the process (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) to the dump writer
// "VelRecorderDumper" beside the program, which writes every thread's stack to a report in the
// log folder, and starts the crash-report program "Brakwell" beside the program with
// "--duration <ms> --source <source>". The process then dies of its original signal.
//
// The handler only uses async-signal-safe calls: every path and argument vector is prepared at
// install(), the numbers of the crash are written into buffers reserved for them.
namespace CrashHandler {

using VetoCallback = bool (*)(void *context);
using AfterStartCallback = void (*)();

// Installs the handler for the five signals on an alternate stack. source names the program
// in the report ("Record" for the recorder, "Edit" for the editor). Safe to call again.
void install(const char *source);
bool isInstalled();

// Asked first on a crash; answering false lets the crash go on without the outside programs.
void setVetoCallback(VetoCallback callback, void *context);
// Called once the dump writer runs; install() sets it to startCrashReportProgram.
void setAfterStartCallback(AfterStartCallback callback);
// The run timer's start on the monotonic clock, in ms: "--duration" counts from it (until it
// is given, from install()).
void setRunTimerStart(int64_t monotonicMs);

// Starts "Brakwell" beside the program, not waiting for it; when it cannot be started, says so
// on standard error (the log files cannot be written from a crashed process).
void startCrashReportProgram();

} // namespace CrashHandler
