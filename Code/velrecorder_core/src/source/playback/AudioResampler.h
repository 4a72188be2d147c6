#pragma once

#include "velrecorder_core_global.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/rational.h>
#include <libavutil/samplefmt.h>
}

struct AVFrame;
struct SwrContext;

// One swresample conversion, frame by frame.
class VELRECORDER_CORE_EXPORT AudioResampler
{
public:
    AudioResampler();
    ~AudioResampler();
    AudioResampler(const AudioResampler &) = delete;
    AudioResampler &operator=(const AudioResampler &) = delete;

    bool init(const AVChannelLayout &inLayout, AVSampleFormat inFormat, int inRate, const AVChannelLayout &outLayout,
              AVSampleFormat outFormat, int outRate);
    // A new frame (the caller's) or null; `in` stays the caller's. The pts is rescaled from
    // 1/input rate to 1/output rate.
    AVFrame *resample(const AVFrame *in);

private:
    AVChannelLayout m_outLayout {};
    AVSampleFormat m_outFormat = AV_SAMPLE_FMT_NONE;
    int m_outRate = 0;
    SwrContext *m_swrCtx = nullptr;
};
