/*
 * Pulls frames from the codec until it wants another packet, is drained, fails or the callback
 * stops it, moving hardware pictures to system memory on the way.
 */
#pragma once

// The receive loop of VideoDecoder, a template so callers inline their per-frame step.
#include "media/FfmpegErrorString.h"
#include "playback/VideoDecoder.h"

#include <QDebug>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

template <typename OnFrame>
VideoDecoder::ReceiveEnd VideoDecoder::receiveFrames(const char *errorText, OnFrame &&onFrame)
{
    for (;;) {
        // A new frame each round, since onFrame keeps the last one; the error exits free the
        // unused one.
        AVFrame *frame = av_frame_alloc();
        if (!frame)
            return ReceiveEnd::Failed;
        const int ret = avcodec_receive_frame(m_codecContext, frame);
        if (ret < 0) {
            av_frame_free(&frame);
            if (ret == AVERROR(EAGAIN))
                return ReceiveEnd::NeedInput;
            if (ret == AVERROR_EOF)
                return ReceiveEnd::Drained;
            qCritical().noquote() << errorText << ffmpegErrorString(ret);
            return ReceiveEnd::Failed;
        }
        frame = toSystemMemory(frame);
        if (!frame)
            continue;
        if (!onFrame(frame))
            return ReceiveEnd::Stopped;
    }
}
