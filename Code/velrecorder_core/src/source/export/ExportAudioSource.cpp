/*
 * Pulls one audio file through demuxer, decoder and resampler on demand and serves it as a
 * continuous run of stereo samples. open() must succeed first; seek() can then move the position,
 * and read() keeps calling decodeMore() until m_pending holds enough frames. decodeMore() hands
 * converted samples to place(), which trims, pads or joins them so that m_pending stays contiguous
 * from m_position. A frame here is one left/right pair, so the vectors hold two values for each
 * frame counted.
 */
#include "export/ExportAudioSource.h"

#include "playback/AudioResampler.h"
#include "media/FfmpegText.h"
#include "media/MediaInput.h"

#include <QDebug>

#include <algorithm>
#include <cstdlib>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

ExportAudioSource::ExportAudioSource() = default;

ExportAudioSource::~ExportAudioSource()
{
    close();
}

// Works on a half-opened or already closed source too, because FFmpeg's free functions accept a
// null object and reset the pointer they are given. open() relies on this in its failure paths.
void ExportAudioSource::close()
{
    m_converter.reset();
    avcodec_free_context(&m_decoder);
    avformat_close_input(&m_demuxer);
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    m_streamIndex = -1;
}

bool ExportAudioSource::open(const QString &path, QString *error)
{
    close();
    m_path = path;
    const MediaInputResult input = openMediaInput(path, AVMEDIA_TYPE_AUDIO, &m_demuxer);
    if (input.step == MediaInputStep::OpenInput) {
        *error = QStringLiteral("无法打开音频文件: %1 错误码: %2 (%3)").arg(path).arg(input.error).arg(avErrorText(input.error));
        return false;
    }
    // Any failure other than opening the file ends up here, when the demuxer may already be
    // allocated, hence the close().
    if (!input.ok()) {
        *error = QStringLiteral("音频文件中没有音频流: %1").arg(path);
        close();
        return false;
    }
    m_streamIndex = input.streamIndex;
    int ret = 0;
    const AVCodecParameters *par = m_demuxer->streams[m_streamIndex]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    m_decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    // The order of the tests matters: the stream's parameters must be copied into the context
    // before avcodec_open2() reads them, and a missing codec stops the chain before either call.
    if (!m_decoder || avcodec_parameters_to_context(m_decoder, par) < 0
        || (ret = avcodec_open2(m_decoder, codec, nullptr)) < 0) {
        *error = QStringLiteral("无法打开音频解码器: %1").arg(path);
        close();
        return false;
    }
    // Some files give only a channel count. The converter is set up from a layout, so the default
    // one for that count is filled in, such as stereo for two channels.
    if (m_decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&m_decoder->ch_layout, m_decoder->ch_layout.nb_channels);
    if (!makeConverter()) {
        *error = QStringLiteral("AudioResampler init fail");
        close();
        return false;
    }
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    // Reading starts at sample 0 with placement by time stamp, so a first frame stamped later than
    // 0 is preceded by silence.
    m_position = 0;
    m_pending.clear();
    m_placeByTime = true;
    m_ended = false;
    m_draining = false;
    return true;
}

// Needs an opened decoder, whose layout, sample format and rate describe the input side. Replacing
// the whole object is also how seek() discards samples buffered inside the old one.
bool ExportAudioSource::makeConverter()
{
    m_converter = std::make_unique<AudioResampler>();
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    return m_converter->init(m_decoder->ch_layout, m_decoder->sample_fmt, m_decoder->sample_rate, stereo,
                             AV_SAMPLE_FMT_S16, kRate);
}

bool ExportAudioSource::seek(int64_t sourceMs)
{
    if (!m_demuxer)
        return false;
    const AVStream *stream = m_demuxer->streams[m_streamIndex];
    const int64_t target = av_rescale_q(sourceMs, AVRational{1, 1000}, stream->time_base);
    // BACKWARD lands at or before the target, so decoding usually resumes early and place() cuts
    // off the samples before m_position.
    const int ret = av_seek_frame(m_demuxer, m_streamIndex, target, AVSEEK_FLAG_BACKWARD);
    if (ret < 0)
        qCritical().noquote() << "AudioDecoder::decodeThread av_seek_frame fail, pts: " << target
                              << ", error: " << avErrorText(ret);
    // Besides dropping frames from the old position, the flush takes the decoder out of draining,
    // so reading works again after the end of the file was reached. It must go together with
    // clearing m_draining and m_ended below.
    avcodec_flush_buffers(m_decoder);
    makeConverter();  // drops what the converter still held
    m_pending.clear();
    m_placeByTime = true;
    // Milliseconds become samples at 48 kHz: 1500 ms gives 72000.
    m_position = sourceMs * kRate / 1000;
    m_ended = false;
    m_draining = false;
    return ret >= 0;
}

void ExportAudioSource::place(int64_t startSample, const int16_t *samples, int64_t frames)
{
    // The first sample not yet buffered, where the next frame would join without a seam. With
    // m_position 48000 and 2048 values pending, that is 49024.
    const int64_t end = m_position + int64_t(m_pending.size()) / kChannels;
    // Frames follow each other unless the file jumps: the converter's own delay and rounding
    // move time stamps by a few samples, which must not cut or pad the sound.
    if (!m_placeByTime && std::abs(startSample - end) < kRate / 50)
        startSample = end;
    // Only the first frame after open() or seek() is placed exactly by its stamp. Later ones snap
    // to the end when less than 960 samples (20 ms) away from it.
    m_placeByTime = false;
    if (startSample > end) {
        // A gap in the file (or a frame after the seek target): silence up to it, at most 10 s.
        const int64_t gap = std::min<int64_t>(startSample - end, int64_t(kRate) * 10);
        m_pending.insert(m_pending.end(), size_t(gap * kChannels), 0);
    } else if (startSample < end) {
        // Before the seek target or overlapping what is there: trimmed.
        const int64_t skip = std::min(end - startSample, frames);
        // With the end at 48000, a frame of 1024 starting at 47616 loses its first 384 and keeps
        // 640. The skip is capped at the frame's length, so a frame that lies wholly before the
        // end adds nothing.
        samples += skip * kChannels;
        frames -= skip;
    }
    m_pending.insert(m_pending.end(), samples, samples + frames * kChannels);
}

// Takes one decoded frame and returns true, even if it added no samples, so callers must check
// m_pending again. False means the end or a decoder error, and m_ended then makes later calls
// return at once.
bool ExportAudioSource::decodeMore()
{
    if (m_ended)
        return false;
    const AVStream *stream = m_demuxer->streams[m_streamIndex];
    for (;;) {
        // Output is asked for before input is fed, so a packet that yields several frames is
        // emptied over several calls before the next one is read.
        int ret = avcodec_receive_frame(m_decoder, m_frame);
        if (ret >= 0) {
            const int64_t pts = m_frame->best_effort_timestamp != AV_NOPTS_VALUE ? m_frame->best_effort_timestamp
                                                                                 : m_frame->pts;
            AVFrame *converted = m_converter->resample(m_frame);
            const int got = converted ? converted->nb_samples : 0;
            if (got > 0) {
                const auto *samples = reinterpret_cast<const int16_t *>(converted->data[0]);
                m_converted.assign(samples, samples + size_t(got) * kChannels);
            }
            av_frame_free(&converted);
            const int64_t end = m_position + int64_t(m_pending.size()) / kChannels;
            // The stamp is converted from the stream's time base to 48 kHz samples: 44100 in units
            // of 1/44100 s becomes 48000. A frame without a stamp simply follows what is already
            // buffered.
            const int64_t start = pts == AV_NOPTS_VALUE ? end
                                                        : av_rescale_q(pts, stream->time_base, AVRational{1, kRate});
            av_frame_unref(m_frame);
            if (got > 0)
                place(start, m_converted.data(), got);
            return true;
        }
        if (ret == AVERROR_EOF) {
            m_ended = true;
            return false;
        }
        if (ret != AVERROR(EAGAIN)) {
            qCritical().noquote() << "avcodec_receive_frame fail, error: " << avErrorText(ret);
            m_ended = true;
            return false;
        }
        // The decoder wants more input, but none is left once draining has begun.
        if (m_draining) {
            m_ended = true;
            return false;
        }
        ret = av_read_frame(m_demuxer, m_packet);
        if (ret < 0) {
            if (ret != AVERROR_EOF)
                qCritical().noquote() << "av_read_frame fail, error: " << avErrorText(ret);
            // A null packet switches the decoder to draining, so the frames it still holds come
            // out before the end is reported. A read error is logged and then treated like the end
            // of the file.
            avcodec_send_packet(m_decoder, nullptr);
            m_draining = true;
            continue;
        }
        if (m_packet->stream_index == m_streamIndex) {
            // A rejected packet is logged and skipped, so one damaged packet does not end the
            // file.
            ret = avcodec_send_packet(m_decoder, m_packet);
            if (ret < 0 && ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
                qCritical().noquote() << "avcodec_send_packet fail, error: " << avErrorText(ret);
        }
        // Releases the packet's data whether or not it belonged to the audio stream, before
        // m_packet is reused.
        av_packet_unref(m_packet);
    }
}

int64_t ExportAudioSource::read(int64_t frames, std::vector<int16_t> &out)
{
    if (frames <= 0)
        return 0;
    while (int64_t(m_pending.size()) / kChannels < frames && decodeMore()) {
    }
    // If 1600 frames are asked for and 1000 remain, 1000 are copied, 600 frames of silence (1200
    // zeros) follow, and 1000 is returned.
    const int64_t have = std::min<int64_t>(frames, int64_t(m_pending.size()) / kChannels);
    out.insert(out.end(), m_pending.begin(), m_pending.begin() + have * kChannels);
    m_pending.erase(m_pending.begin(), m_pending.begin() + have * kChannels);
    out.insert(out.end(), size_t((frames - have) * kChannels), 0);
    // Advances by the full request, silence included. A short read has emptied m_pending, so
    // m_position still names the first frame to come.
    m_position += frames;
    return have;
}
