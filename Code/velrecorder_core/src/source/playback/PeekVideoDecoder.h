#pragma once

#include "playback/FrameWrapper.h"
#include "playback/VideoDecoder.h"

// Random access for scrubbing, paused display and cropping: the first frame at or after a time.
// Runs on its caller's thread; one caller at a time.
class VELRECORDER_CORE_EXPORT PeekVideoDecoder : public VideoDecoder
{
public:
    // The first frame whose time (ms, the file's own time axis) is at or after `ms`, or an
    // empty wrapper when the file has none.
    FrameWrapper peek(int64_t ms);
};
