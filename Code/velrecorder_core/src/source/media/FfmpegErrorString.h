#pragma once

#include "velrecorder_core_global.h"

#include <QByteArray>

// av_strerror's text for an FFmpeg error code, or "Unkown ffmpeg error" when it has none.
VELRECORDER_CORE_EXPORT QByteArray ffmpegErrorString(int code);
