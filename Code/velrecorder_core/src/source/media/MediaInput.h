#pragma once

#include "velrecorder_core_global.h"

#include <QString>

extern "C" {
#include <libavutil/avutil.h>
}

struct AVFormatContext;

// The step at which opening a media file stopped, so each caller keeps its own message.
enum class MediaInputStep { Opened, OpenInput, StreamInfo, NoStream };

struct MediaInputResult
{
    MediaInputStep step = MediaInputStep::Opened;
    int error = 0;        // FFmpeg's code for OpenInput and StreamInfo
    int streamIndex = -1; // the first stream of the asked type
    bool ok() const { return step == MediaInputStep::Opened; }
};

// Opens a file for demuxing, reads its stream information and finds the first stream of
// `type`. On failure `*format` is closed and null.
VELRECORDER_CORE_EXPORT MediaInputResult openMediaInput(const QString &path, AVMediaType type,
                                                        AVFormatContext **format);
