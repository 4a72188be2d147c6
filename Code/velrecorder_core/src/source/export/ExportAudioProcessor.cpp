/*
 * Turns chunks of source sound into AAC packets in the output file. Decoded samples pass through
 * the mixer, then through the stretcher when the speed is not 1, and collect in m_fifo until a
 * full encoder frame is there. The encoded count plus the contents of m_fifo gives the current
 * output position, which seek() and finish() adjust. Sources must be opened before initEncoder();
 * without an encoder the later calls do nothing, so an export without sound can make them all the
 * same.
 */
#include "export/ExportAudioProcessor.h"

#include "playback/AudioStretch.h"
#include "media/FfmpegText.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace {
constexpr int kChannels = ExportAudioSource::kChannels;

// Speeds this close to 1 bypass the stretcher. encodeChunk() and endClip() must use the same test,
// or buffered sound would be left behind.
bool unitSpeed(double speed)
{
    return std::abs(speed - 1.0) < 0.001;
}
} // namespace

ExportAudioProcessor::ExportAudioProcessor() = default;

ExportAudioProcessor::~ExportAudioProcessor()
{
    release();
}

void ExportAudioProcessor::fail(const QString &text)
{
    qCritical().noquote() << text;
    // Keeps the first error, usually the cause of those that follow. release() leaves it in place,
    // so failed() still answers afterwards.
    if (m_error.isEmpty())
        m_error = text;
}

bool ExportAudioProcessor::initEncoder(AVFormatContext *format, int bitRate)
{
    if (!format) {
        fail(QStringLiteral("输出格式上下文未设置"));
        return false;
    }
    if (!hasSource()) {
        fail(QStringLiteral("没有可用的音频源"));
        return false;
    }
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        fail(QStringLiteral("未找到AAC编码器"));
        return false;
    }
    m_codec = avcodec_alloc_context3(codec);
    m_codec->sample_rate = kRate;
    m_codec->bit_rate = bitRate > 0 ? bitRate : 192000;
    m_codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_codec->time_base = AVRational{1, kRate};
    av_channel_layout_default(&m_codec->ch_layout, kChannels);
    // Some containers keep the codec's setup in the file header. The flag has to be set before the
    // encoder is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int ret = avcodec_open2(m_codec, codec, nullptr);
    if (ret < 0) {
        avcodec_free_context(&m_codec);
        fail(QStringLiteral("打开音频编码器失败: %1").arg(avErrorText(ret)));
        return false;
    }
    m_stream = avformat_new_stream(format, nullptr);
    if (!m_stream) {
        avcodec_free_context(&m_codec);
        fail(QStringLiteral("创建音频流失败"));
        return false;
    }
    m_stream->disposition |= AV_DISPOSITION_DEFAULT;
    avcodec_parameters_from_context(m_stream->codecpar, m_codec);
    // Only a proposal: the muxer may choose another time base when it writes the header, which is
    // why drainEncoder() rescales each packet.
    m_stream->time_base = m_codec->time_base;
    m_format = format;

    m_frame = av_frame_alloc();
    m_frame->format = AV_SAMPLE_FMT_FLTP;
    m_frame->sample_rate = kRate;
    av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout);
    // The fallback covers an encoder that names no fixed frame size.
    m_frame->nb_samples = m_codec->frame_size > 0 ? m_codec->frame_size : 1024;
    av_frame_get_buffer(m_frame, 0);
    m_packet = av_packet_alloc();

    m_stretch = std::make_unique<AudioStretch>();
    m_stretch->setSampleRate(kRate);
    m_stretch->setChannels(kChannels);
    m_fifo.clear();
    m_encoded = 0;
    m_inClip = false;
    return true;
}

void ExportAudioProcessor::endClip()
{
    if (!m_inClip)
        return;
    m_inClip = false;
    if (unitSpeed(m_speed))
        return;
    // What SoundTouch still holds belongs at the end of this clip.
    m_stretch->flush();
    const int32_t frames = m_stretch->bufferedFrames();
    const size_t at = m_fifo.size();
    // Room is made first because take() writes straight into the queue.
    m_fifo.resize(at + size_t(frames) * kChannels);
    m_stretch->take(m_fifo.data() + at, frames);
    m_stretch->clear();
}

void ExportAudioProcessor::alignTo(int64_t outputSample)
{
    // With 47104 frames encoded and 500 queued the end is 47604; a target of 48000 adds 396 frames
    // of silence, which is 792 samples.
    const int64_t end = m_encoded + int64_t(m_fifo.size()) / kChannels;
    if (outputSample > end) {
        m_fifo.insert(m_fifo.end(), size_t((outputSample - end) * kChannels), 0);
    } else if (outputSample < end) {
        // Samples already encoded cannot be taken back, so the cut stops at what is still queued.
        const int64_t cut = std::min<int64_t>(end - outputSample, int64_t(m_fifo.size()) / kChannels);
        m_fifo.resize(m_fifo.size() - size_t(cut * kChannels));
    }
}

bool ExportAudioProcessor::seek(int64_t sourceMs, int64_t outputMs)
{
    if (!m_codec)
        return true;
    // The old clip's tail must be in the queue before its length is compared with the new start;
    // 1500 ms, for example, is sample 72000.
    endClip();
    alignTo(outputMs * kRate / 1000);
    m_stretch->clear();
    const bool ok = m_sources.seek(sourceMs);
    m_inClip = true;
    return ok;
}

bool ExportAudioProcessor::encodeChunk(int64_t sourceMs, double speed)
{
    // A chunk of 0 ms is normal, since audioChunkMs() gives 0 for frames that end no chunk.
    if (!m_codec || sourceMs <= 0)
        return true;
    m_inClip = true;
    // Kept for endClip(), which has to know whether the stretcher was in use.
    m_speed = speed;
    m_decoded.clear();
    const int64_t frames = sourceMs * kRate / 1000;
    m_sources.read(frames, m_decoded);
    if (unitSpeed(speed)) {
        m_fifo.insert(m_fifo.end(), m_decoded.begin(), m_decoded.end());
    } else {
        m_stretch->setTempo(speed);
        m_stretch->feed(int32_t(frames), m_decoded.data());
        // Takes only what is ready; the rest comes with a later chunk or with the flush in
        // endClip().
        const int32_t ready = m_stretch->bufferedFrames();
        const size_t at = m_fifo.size();
        m_fifo.resize(at + size_t(ready) * kChannels);
        m_stretch->take(m_fifo.data() + at, ready);
    }
    return encodeFrames(false);
}

bool ExportAudioProcessor::encodeFrames(bool flushPartial)
{
    const int n = m_frame->nb_samples;
    size_t used = 0;
    bool ok = true;
    for (;;) {
        const int64_t available = int64_t(m_fifo.size() - used) / kChannels;
        // With 2500 frames queued and n = 1024, two full frames go out and 452 wait. Only the
        // final flush sends a short frame, as most encoders accept one only at the end.
        if (available <= 0 || (available < n && !flushPartial))
            break;
        const int count = int(std::min<int64_t>(available, n));
        // The encoder may still hold the previous frame's buffer, so it must not be overwritten in
        // place.
        if (av_frame_make_writable(m_frame) < 0) {
            fail(QStringLiteral("无法写入音频帧"));
            return false;
        }
        auto *left = reinterpret_cast<float *>(m_frame->data[0]);
        auto *right = reinterpret_cast<float *>(m_frame->data[1]);
        const int16_t *src = m_fifo.data() + used;
        for (int i = 0; i < count; ++i) {
            left[i] = float(src[2 * i]) / 32768.0f;
            right[i] = float(src[2 * i + 1]) / 32768.0f;
        }
        m_frame->nb_samples = count;
        m_frame->pts = m_encoded;
        const int ret = avcodec_send_frame(m_codec, m_frame);
        // Restores the full size after a short frame, because n is read from this field on the
        // next call.
        m_frame->nb_samples = n;
        if (ret < 0) {
            fail(QStringLiteral("avcodec_send_frame fail, error: %1").arg(avErrorText(ret)));
            ok = false;
            break;
        }
        m_encoded += count;
        used += size_t(count) * kChannels;
        // Collecting packets after each frame keeps the encoder from refusing the next one with
        // EAGAIN.
        if (!drainEncoder(false)) {
            ok = false;
            break;
        }
    }
    // Erased once after the loop instead of per frame, and also after an error, so samples already
    // sent are not sent again.
    m_fifo.erase(m_fifo.begin(), m_fifo.begin() + std::ptrdiff_t(used));
    return ok;
}

bool ExportAudioProcessor::drainEncoder(bool endOfStream)
{
    if (endOfStream) {
        const int ret = avcodec_send_frame(m_codec, nullptr);
        if (ret < 0 && ret != AVERROR_EOF)
            qWarning().noquote() << "刷新音频编码器失败:" << ret << "(" << avErrorText(ret) << ")";
    }
    for (;;) {
        int ret = avcodec_receive_packet(m_codec, m_packet);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return true;
        if (ret < 0) {
            fail(QStringLiteral("avcodec_receive_packet fail, error: %1").arg(avErrorText(ret)));
            return false;
        }
        av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        ret = av_interleaved_write_frame(m_format, m_packet);
        // The muxer has taken over the packet's data by now; the unref leaves the packet blank for
        // reuse.
        av_packet_unref(m_packet);
        if (ret < 0) {
            fail(QStringLiteral("写入音频包失败: %1").arg(avErrorText(ret)));
            return false;
        }
    }
}

bool ExportAudioProcessor::finish(int64_t outputEndMs)
{
    if (!m_codec)
        return !failed();
    endClip();
    // Runs after endClip() so that the flushed tail counts towards the length, and before the
    // partial flush, after which nothing can be cut.
    alignTo(outputEndMs * kRate / 1000);
    encodeFrames(true);
    drainEncoder(true);
    return !failed();
}

void ExportAudioProcessor::release()
{
    m_sources.release();
    // The free functions set their pointers to null, so release() can be called again, as the
    // destructor does. The stream and format belong to the caller and are only forgotten.
    avcodec_free_context(&m_codec);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    m_stream = nullptr;
    m_format = nullptr;
    m_fifo.clear();
    m_encoded = 0;
    m_inClip = false;
}
