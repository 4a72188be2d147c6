#pragma once

#include "velrecorder_core_global.h"

#include <cstdint>
#include <memory>

struct AVFrame;

// A decoded FFmpeg frame shared by value: copies share the frame, the last owner frees it.
struct VELRECORDER_CORE_EXPORT FrameWrapper
{
    FrameWrapper() = default;
    // Takes ownership of `frame` (may be null).
    explicit FrameWrapper(AVFrame *frame);

    std::shared_ptr<AVFrame> frame;
    int64_t pts = -1;      // in the stream's time base
    float timeMs = -1.0f;  // where the producer sets it
    int32_t empty = 1;     // 1 when no decoded frame is held

    bool isEmpty() const { return empty != 0 || !frame; }
};
