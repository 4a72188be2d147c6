#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// Shared by the fuzz entry points: each is linked into a libFuzzer program (VELREC_BUILD_FUZZ)
// and into a replay program that runs the stored inputs as a regular test.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace FuzzSupport {

// Silences the readers' log lines (millions of runs) once per process.
void setUp();

// Writes the input to `name` in a folder of this process's own and returns its path.
QString writeInput(const QString &name, const uint8_t *data, size_t size);

// The folder writeInput writes to.
QString folder();

[[noreturn]] void fail(const char *condition, const char *file, int line);

} // namespace FuzzSupport

// An invariant of the reader: a broken one is a finding, like a crash.
#define FUZZ_CHECK(condition) \
    ((condition) ? void(0) : FuzzSupport::fail(#condition, __FILE__, __LINE__))
