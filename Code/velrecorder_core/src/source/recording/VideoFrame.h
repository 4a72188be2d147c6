#pragma once

#include "frames/FrameBuffer.h"

#include <QtGlobal>

#include <memory>

// One frame waiting in a VideoEncoder's queue: a reference to the captured pooled buffer, or the
// encoder's own copy of it once the queue already holds enough of the producer's buffers, and
// the time stamp given to pushFrame. The buffer goes back to its pool when the encoder has
// converted it. Without a buffer the entry repeats the picture encoded last.
struct VideoFrame
{
    std::shared_ptr<const FrameBuffer> buffer;
    int width = 0;
    int height = 0;
    qint64 timestampMs = 0;
    bool ownCopy = false;
};
