#pragma once

#include <QString>
#include <QStringList>

// FFmpeg's command-line tools, started as processes with an argument list (never a shell line).
namespace VelRecTest {

// Runs `ffmpeg -y -hide_banner -loglevel error <args>`; false with the tool's own error output
// in `error` when it cannot start, fails or times out.
bool runFfmpeg(const QStringList &args, QString *error = nullptr, int timeoutMs = 120000);

// Runs ffprobe with the given arguments and returns its standard output (empty on failure).
QString runFfprobe(const QStringList &args, int timeoutMs = 30000);

} // namespace VelRecTest
