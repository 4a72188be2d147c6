/*
 * Decodes the first audio stream of a media file and appends it to the caller's vector as mono
 * float samples at AudioFileDecoder::SampleRate. Packets go from the demuxer to the decoder, and
 * each frame it yields goes through the resampler straight into that vector. DecodeSession owns
 * the FFmpeg objects of a single run, so decode() can return at any point. The resampler must be
 * set up before the first frame is converted, and at the end the decoder is emptied before the
 * resampler.
 */
#include "AudioFileDecoder.h"

#include <QDebug>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {

// A layout without channel order is taken as the default one for its channel count.
void effectiveLayout(const AVChannelLayout &source, AVChannelLayout &layout)
{
    if (source.order != AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_copy(&layout, &source);
    else
        av_channel_layout_default(&layout, source.nb_channels);
}

// Everything one decoding run allocates; freed on every exit.
struct DecodeSession
{
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    SwrContext *resampler = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;

    // What the resampler was set up for; a frame that differs needs a new one.
    AVSampleFormat inFormat = AV_SAMPLE_FMT_NONE;
    int inRate = 0;
    // Starts zeroed because setUpResampler() uninitialises it before the first copy.
    AVChannelLayout inLayout = {};

    // Kept between convert() calls so that its memory is reused from frame to frame.
    std::vector<float> chunk;

    // Each of these calls accepts a pointer that is still null, so a run that stops half-way
    // through its set-up is released the same way.
    ~DecodeSession()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        av_channel_layout_uninit(&inLayout);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // Replaces the resampler and discards whatever the old one still buffers, so call
    // drainResampler() first if that audio matters. The layout is copied and the caller still has
    // to uninitialise its own. The input parameters are recorded only once swr_init() has
    // succeeded.
    bool setUpResampler(AVChannelLayout &layout, AVSampleFormat format, int rate,
                        QString &error)
    {
        swr_free(&resampler);
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        if (swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_FLT, AudioFileDecoder::SampleRate,
                                &layout, format, rate, 0, nullptr) < 0
            || !resampler) {
            error = QStringLiteral("无法创建重采样上下文");
            return false;
        }
        if (swr_init(resampler) < 0) {
            error = QStringLiteral("无法初始化重采样上下文");
            return false;
        }
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_copy(&inLayout, &layout);
        inFormat = format;
        inRate = rate;
        return true;
    }

    // Converts inCount samples of input (null: what the resampler still holds) and appends them.
    void convert(const uint8_t **input, int inCount, std::vector<float> &samples)
    {
        // An upper bound that counts samples already buffered as well as the new input; the real
        // yield can be lower, so only the converted part of the chunk is appended.
        const int capacity = swr_get_out_samples(resampler, inCount);
        if (capacity <= 0)
            return;
        chunk.assign(size_t(capacity), 0.0f);
        auto *out = reinterpret_cast<uint8_t *>(chunk.data());
        const int converted = swr_convert(resampler, &out, capacity, input, inCount);
        if (converted > 0)
            samples.insert(samples.end(), chunk.begin(), chunk.begin() + converted);
    }

    void drainResampler(std::vector<float> &samples)
    {
        // One flush may not empty the resampler, so it repeats until a pass adds nothing.
        for (;;) {
            const size_t before = samples.size();
            convert(nullptr, 0, samples);
            if (samples.size() == before)
                return;
        }
    }

    bool takeFrame(std::vector<float> &samples, QString &error)
    {
        const auto format = AVSampleFormat(frame->format);
        AVChannelLayout layout = {};
        // Both sides of the comparison below have gone through effectiveLayout(). A two-channel
        // frame without channel order becomes stereo, equals the stored stereo layout and does not
        // cause a new set-up.
        effectiveLayout(frame->ch_layout, layout);
        bool ok = true;
        if (format != inFormat || frame->sample_rate != inRate
            || av_channel_layout_compare(&layout, &inLayout) != 0) {
            // The stream changed its parameters mid-way (a damaged or spliced file): finish
            // what the old set-up holds, then read the frame with its own parameters.
            drainResampler(samples);
            ok = setUpResampler(layout, format, frame->sample_rate, error);
        }
        av_channel_layout_uninit(&layout);
        // Planar audio has one pointer per channel, and extended_data holds them all even when
        // there are more than fit in the frame's data array.
        if (ok)
            convert(const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples, samples);
        return ok;
    }
};

} // namespace

// Only the pointer is kept, so the flag must outlive the decoding. Null means that a run cannot be
// cancelled.
AudioFileDecoder::AudioFileDecoder(const std::atomic<bool> *cancelRequested)
    : m_cancelRequested(cancelRequested)
{
}

// Turns a duration in microseconds into a capacity to reserve, rounded up by a started second:
// 2500000 gives 2 whole seconds and so 3 * SampleRate. The cap keeps a huge duration in a file
// header from reserving huge memory; an unknown or negative one reserves nothing.
qint64 AudioFileDecoder::reservedSampleCount(qint64 durationUs)
{
    if (durationUs <= 0)
        return 0;
    const qint64 seconds = durationUs / 1000000;
    if (seconds >= MaxReservedSamples / SampleRate)
        return MaxReservedSamples;
    return (seconds + 1) * SampleRate;
}

// Appends to samples without clearing them. After a failure or a cancellation, what was decoded up
// to then stays in the vector.
AudioFileDecoder::Outcome AudioFileDecoder::decode(const QString &path, std::vector<float> &samples)
{
    m_errorText.clear();
    DecodeSession s;
    auto fail = [this](const QString &text) {
        m_errorText = text;
        return Outcome::Failed;
    };

    if (avformat_open_input(&s.format, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return fail(QStringLiteral("无法打开音频文件: %1").arg(path));
    if (avformat_find_stream_info(s.format, nullptr) < 0)
        return fail(QStringLiteral("无法获取音频流信息"));

    int streamIndex = -1;
    for (unsigned i = 0; i < s.format->nb_streams; ++i) {
        if (s.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            streamIndex = int(i);
            break;
        }
    }
    if (streamIndex < 0)
        return fail(QStringLiteral("未找到音频流"));
    const AVStream *stream = s.format->streams[streamIndex];

    const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        return fail(QStringLiteral("未找到音频解码器"));
    s.codec = avcodec_alloc_context3(decoder);
    if (!s.codec)
        return fail(QStringLiteral("无法分配解码器上下文"));
    if (avcodec_parameters_to_context(s.codec, stream->codecpar) < 0)
        return fail(QStringLiteral("无法复制解码器参数"));
    if (avcodec_open2(s.codec, decoder, nullptr) < 0)
        return fail(QStringLiteral("无法打开解码器"));

    // These are the parameters the decoder announces before any frame; takeFrame() corrects them
    // if the frames turn out different.
    AVChannelLayout inLayout = {};
    effectiveLayout(s.codec->ch_layout, inLayout);
    QString error;
    const bool resamplerReady =
        s.setUpResampler(inLayout, s.codec->sample_fmt, s.codec->sample_rate, error);
    av_channel_layout_uninit(&inLayout);
    if (!resamplerReady)
        return fail(error);

    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (!s.packet || !s.frame)
        return fail(QStringLiteral("无法分配内存"));

    if (s.format->duration != AV_NOPTS_VALUE)
        samples.reserve(samples.size() + size_t(reservedSampleCount(s.format->duration)));
    // Samples the caller already had do not count as decoded audio.
    const size_t firstSample = samples.size();

    // Takes every frame the decoder has ready; false on a decoding error. While draining, any
    // negative answer is the end.
    auto receiveFrames = [&](bool draining) {
        for (;;) {
            const int rc = avcodec_receive_frame(s.codec, s.frame);
            // EAGAIN means that the decoder wants another packet, which is the normal way out
            // between packets.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF || (rc < 0 && draining))
                return true;
            if (rc < 0) {
                error = QStringLiteral("音频解码失败");
                return false;
            }
            const bool taken = s.takeFrame(samples, error);
            av_frame_unref(s.frame);
            if (!taken)
                return false;
        }
    };

    while (av_read_frame(s.format, s.packet) >= 0) {
        // Checked once per packet, whatever stream it belongs to, so a cancellation takes effect
        // at the next packet read.
        if (m_cancelRequested && m_cancelRequested->load()) {
            av_packet_unref(s.packet);
            m_errorText = QStringLiteral("已取消");
            return Outcome::Cancelled;
        }
        // A packet the decoder refuses is skipped and decoding goes on; an error while receiving
        // frames ends the run.
        if (s.packet->stream_index == streamIndex && avcodec_send_packet(s.codec, s.packet) >= 0
            && !receiveFrames(false)) {
            av_packet_unref(s.packet);
            return fail(error);
        }
        av_packet_unref(s.packet);
    }

    // End of input: the decoder and the resampler both still hold the last samples.
    avcodec_send_packet(s.codec, nullptr);
    if (!receiveFrames(true))
        return fail(error);
    // Comes after the decoder's last frames, since they still pass through the resampler.
    s.drainResampler(samples);

    const size_t decoded = samples.size() - firstSample;
    if (decoded == 0)
        return fail(QStringLiteral("未能解码任何音频数据"));
    qDebug().noquote() << "音频解码完成，采样数:" << decoded << "时长:"
                       << double(decoded) / SampleRate << "秒";
    return Outcome::Decoded;
}
