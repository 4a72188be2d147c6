#pragma once

#include "frames/FrameBuffer.h"

#include <QtGlobal>

#include <memory>

// One frame waiting in a VideoEncoder's queue: a reference to the captured pooled buffer (never
// a copy) and the time stamp given to pushFrame. The buffer goes back to its pool when the
// encoder has converted it.
struct VideoFrame
{
    std::shared_ptr<const FrameBuffer> buffer;
    int width = 0;
    int height = 0;
    qint64 timestampMs = 0;
};
