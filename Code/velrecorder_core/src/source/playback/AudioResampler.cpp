/*
 * Converts audio frames between channel layouts, sample formats and rates through one swresample
 * context. init() builds the context and stores the output layout, format and rate, which
 * resample() then uses to describe and allocate each frame it returns. The context carries samples
 * over from one call to the next, so the frames of one stream go through the same object in order.
 */
#include "playback/AudioResampler.h"

#include "media/FfmpegErrorString.h"

#include <QDebug>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

AudioResampler::AudioResampler() = default;

AudioResampler::~AudioResampler()
{
    swr_free(&m_swrCtx);
    av_channel_layout_uninit(&m_outLayout);
}

bool AudioResampler::init(const AVChannelLayout &inLayout, AVSampleFormat inFormat, int inRate,
                          const AVChannelLayout &outLayout, AVSampleFormat outFormat, int outRate)
{
    // Freeing first lets init() be called again on a used object. swr_free also nulls the pointer,
    // so after a failed init() resample() refuses to run.
    swr_free(&m_swrCtx);
    av_channel_layout_uninit(&m_outLayout);
    av_channel_layout_copy(&m_outLayout, &outLayout);
    m_outFormat = outFormat;
    m_outRate = outRate;
    m_swrCtx = swr_alloc();
    if (!m_swrCtx) {
        qCritical() << "swr_alloc fail";
        return false;
    }
    av_opt_set_chlayout(m_swrCtx, "in_chlayout", &inLayout, 0);
    av_opt_set_int(m_swrCtx, "in_sample_rate", inRate, 0);
    av_opt_set_sample_fmt(m_swrCtx, "in_sample_fmt", inFormat, 0);
    av_opt_set_chlayout(m_swrCtx, "out_chlayout", &outLayout, 0);
    av_opt_set_int(m_swrCtx, "out_sample_rate", outRate, 0);
    av_opt_set_sample_fmt(m_swrCtx, "out_sample_fmt", outFormat, 0);
    const int ret = swr_init(m_swrCtx);
    if (ret < 0) {
        qCritical() << "swr_init fail, error: " << ffmpegErrorString(ret);
        swr_free(&m_swrCtx);
        return false;
    }
    char inText[256] = {};
    char outText[256] = {};
    av_channel_layout_describe(&inLayout, inText, sizeof(inText));
    av_channel_layout_describe(&outLayout, outText, sizeof(outText));
    qInfo() << "[AudioResampler] 已初始化 in:" << inText << av_get_sample_fmt_name(inFormat) << inRate << " out:"
            << outText << av_get_sample_fmt_name(outFormat) << outRate;
    return true;
}

AVFrame *AudioResampler::resample(const AVFrame *in)
{
    if (!m_swrCtx) {
        qCritical() << "m_swrCtx is null, can not resample";
        return nullptr;
    }
    // Upper bound of the output: samples still held from earlier calls plus the new input, scaled
    // to the output rate and rounded up. With nothing held, 1024 samples from 44100 to 48000 Hz
    // give 1114.56, so room for 1115.
    const int64_t outSamples = av_rescale_rnd(swr_get_delay(m_swrCtx, in->sample_rate) + in->nb_samples, m_outRate,
                                              in->sample_rate, AV_ROUND_UP);
    if (outSamples <= 0) {
        qCritical() << "swr_get_delay fail";
        return nullptr;
    }
    AVFrame *out = av_frame_alloc();
    if (!out) {
        qCritical() << "av_frame_alloc fail";
        return nullptr;
    }
    out->sample_rate = m_outRate;
    out->format = m_outFormat;
    av_channel_layout_copy(&out->ch_layout, &m_outLayout);
    // Format, layout and sample count must be set before av_frame_get_buffer, which sizes the
    // buffers from them.
    out->nb_samples = int(outSamples);
    int ret = av_frame_get_buffer(out, 0);
    if (ret < 0) {
        qCritical() << "av_frame_get_buffer fail, error: " << ffmpegErrorString(ret);
        av_frame_free(&out);
        return nullptr;
    }
    ret = swr_convert(m_swrCtx, out->data, int(outSamples), const_cast<const uint8_t **>(in->extended_data),
                      in->nb_samples);
    if (ret < 0) {
        qCritical() << "swr_convert fail, err: " << ffmpegErrorString(ret);
        av_frame_free(&out);
        return nullptr;
    }
    // The converter may write fewer samples than the bound; the count is cut to the real number so
    // that no reader takes the unfilled tail for sound.
    out->nb_samples = ret;
    // AV_NOPTS_VALUE is a marker rather than a time, so it is passed on unscaled. A pts of 44100
    // at 44100 Hz becomes 48000 at 48000 Hz.
    out->pts = in->pts == AV_NOPTS_VALUE
        ? AV_NOPTS_VALUE
        : av_rescale_q(in->pts, AVRational { 1, in->sample_rate }, AVRational { 1, m_outRate });
    return out;
}
