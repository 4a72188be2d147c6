#pragma once

// Start-up timing for the programs, written to standard error when the environment variable
// VELREC_STARTUP_TRACE is set (to anything but "0"), so where the time to the first frame goes
// can be measured on any machine without a profiler. Costs one getenv otherwise.
//   [Startup] <ms since the process began> ms, cpu <processor ms, all threads> ms,
//             thread <processor ms of the calling thread> ms: <step>
class QQmlApplicationEngine;

namespace StartupTrace {

bool enabled();
// Milliseconds since the process was created by the kernel (the program's loading included).
double sinceProcessStart();
void mark(const char *step);
// Marks "first frame" when a root window of the engine has presented its first frame.
void markFirstFrame(QQmlApplicationEngine &engine);

} // namespace StartupTrace
