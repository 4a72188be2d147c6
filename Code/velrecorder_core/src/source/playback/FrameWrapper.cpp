/*
 * Ties a raw frame to av_frame_free through a shared pointer; null stays empty.
 */
#include "playback/FrameWrapper.h"

extern "C" {
#include <libavutil/frame.h>
}

FrameWrapper::FrameWrapper(AVFrame *f)
{
    if (!f)
        return;
    frame = std::shared_ptr<AVFrame>(f, [](AVFrame *p) { av_frame_free(&p); });
    pts = f->pts;
    empty = 0;
}
