/*
 * Decodes an audio file on a background thread into a bounded pool that a consumer empties. `open`
 * prepares demuxer, decoder and, when the source format differs from the target, a resampler;
 * `start` then launches the thread. Each packet read is sent to the decoder, and the resulting
 * frames pass through `queueFrame` into `frames`, which blocks while the pool is full. Pool, stop
 * flag and seek request are shared under `lock`, and `m_wake` rouses the thread when one of them
 * changes. The FFmpeg contexts are used by the thread without that lock while it reads and
 * decodes.
 */
#include "playback/AudioDecoder.h"

#include "media/FfmpegErrorString.h"
#include "media/MediaInput.h"

#include <QDebug>

#include <chrono>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
}

AudioDecoder::AudioDecoder()
{
    av_channel_layout_default(&m_targetLayout, 2);
}

// The thread uses both FFmpeg contexts, so it must be joined before they are freed. The flag is
// set under the lock because a thread that had just tested it, but was not yet asleep, would
// otherwise miss the wake-up and the join would hang.
AudioDecoder::~AudioDecoder()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    frames.clear();
    close();
    av_channel_layout_uninit(&m_targetLayout);
}

// Also serves as the cleanup for a half-finished `open`: the FFmpeg free calls accept null and
// null the pointers they are given. The codec parameters belong to the format context, so that
// pointer is only cleared, not freed.
void AudioDecoder::close()
{
    avcodec_free_context(&m_codecContext);
    if (m_formatContext)
        avformat_close_input(&m_formatContext);
    m_resampler.reset();
    m_streamIndex = -1;
    m_codecParameters = nullptr;
}

bool AudioDecoder::open(const QString &path)
{
    m_path = path;
    const MediaInputResult input = openMediaInput(path, AVMEDIA_TYPE_AUDIO, &m_formatContext);
    switch (input.step) {
    case MediaInputStep::Opened:
        break;
    case MediaInputStep::OpenInput:
        qCritical().noquote() << "avformat_open_input fail, path: " + path + ", error: " + ffmpegErrorString(input.error);
        return false;
    case MediaInputStep::StreamInfo:
        qCritical().noquote() << "avformat_find_stream_info fail, path: " + path + ", error: " + ffmpegErrorString(input.error);
        close();
        return false;
    case MediaInputStep::NoStream:
        qCritical().noquote() << "cannot find audio stream, path: " + path;
        close();
        return false;
    }
    m_streamIndex = input.streamIndex;
    int ret = 0;
    m_codecParameters = m_formatContext->streams[m_streamIndex]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(m_codecParameters->codec_id);
    if (!codec) {
        qCritical() << "avcodec_find_decoder fail, codec id: " << int(m_codecParameters->codec_id);
        close();
        return false;
    }
    m_codecContext = avcodec_alloc_context3(codec);
    if (!m_codecContext) {
        qCritical() << "avcodec_alloc_context3 fail";
        close();
        return false;
    }
    ret = avcodec_parameters_to_context(m_codecContext, m_codecParameters);
    if (ret < 0) {
        qCritical() << "avcodec_parameters_to_context fail, error: " << ffmpegErrorString(ret);
        close();
        return false;
    }
    // Tells the decoder the unit of packet timestamps, which it needs to correct a pts, for
    // example after trimming samples at the start.
    m_codecContext->pkt_timebase = m_formatContext->streams[m_streamIndex]->time_base;
    ret = avcodec_open2(m_codecContext, codec, nullptr);
    if (ret < 0) {
        qCritical() << "avcodec_open2 fail, error: " << ffmpegErrorString(ret);
        close();
        return false;
    }
    qInfo() << "[AudioDec] 已打开:" << path << "rate:" << m_codecContext->sample_rate
            << "ch:" << m_codecContext->ch_layout.nb_channels << "fmt:"
            << av_get_sample_fmt_name(m_codecContext->sample_fmt);

    av_channel_layout_uninit(&m_targetLayout);
    av_channel_layout_default(&m_targetLayout, 2);
    m_targetFormat = AV_SAMPLE_FMT_S16;
    m_targetRate = 48000;
    // A source already in the target format gets no resampler, and its frames keep the stream's
    // time base. One difference is enough to need one: 44100 Hz stereo S16 is resampled for its
    // rate alone.
    if (m_codecContext->ch_layout.nb_channels != 2 || m_codecContext->sample_fmt != AV_SAMPLE_FMT_S16
        || m_codecContext->sample_rate != 48000) {
        m_resampler = std::make_shared<AudioResampler>();
        if (!m_resampler->init(m_codecContext->ch_layout, m_codecContext->sample_fmt, m_codecContext->sample_rate,
                               m_targetLayout, m_targetFormat, m_targetRate)) {
            qCritical() << "AudioResampler init fail";
            close();
            return false;
        }
    }
    return true;
}

void AudioDecoder::start(uint32_t capacity)
{
    // Does nothing when a thread was already started or no file is open. The pool is sized before
    // the thread exists, so the first frame finds its room.
    if (m_thread.joinable() || !m_codecContext)
        return;
    {
        std::lock_guard<std::mutex> guard(lock);
        frames.resize(capacity);
        m_stop = false;
    }
    m_thread = std::thread(&AudioDecoder::decodeThread, this);
}

// Only records the request; the decode thread performs it. With a 1/44100 time base, 1500 ms
// becomes 66150. A second call before the first is served replaces its target.
void AudioDecoder::seek(int64_t ms)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        m_seekTarget = m_formatContext
            ? av_rescale_q(ms, AVRational { 1, 1000 }, m_formatContext->streams[m_streamIndex]->time_base)
            : 0;
        m_seekPending = true;
    }
    m_wake.notify_one();
}

void AudioDecoder::releaseFrame(const FrameWrapper &wrapper)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        frames.release(wrapper.pts);
    }
    // Freed room may be what `queueFrame` is waiting for. The decode thread is the sole waiter, so
    // waking one is enough.
    m_wake.notify_one();
}

AVRational AudioDecoder::timeBase() const
{
    if (m_resampler)
        return AVRational { 1, m_targetRate };
    if (m_formatContext && m_streamIndex >= 0)
        return m_formatContext->streams[m_streamIndex]->time_base;
    return AVRational { 1, 1000 };
}

int64_t AudioDecoder::ptsToMs(int64_t pts) const
{
    // The "no timestamp" marker is passed through unscaled, so callers must test for it.
    // Otherwise, after resampling, a pts of 72000 gives 72000 / 48000 = 1500 ms.
    if (pts == AV_NOPTS_VALUE)
        return pts;
    return av_rescale_q(pts, timeBase(), AVRational { 1, 1000 });
}

// Takes ownership of the frame on every path, so the caller must not touch it afterwards. True
// means carry on with the next frame, even if this one was dropped.
bool AudioDecoder::queueFrame(AVFrame *decoded)
{
    AVFrame *frame = decoded;
    if (m_resampler) {
        // The resampler reads pts in 1/input rate; the stream's time base may differ.
        if (decoded->pts != AV_NOPTS_VALUE)
            decoded->pts = av_rescale_q(decoded->pts, m_formatContext->streams[m_streamIndex]->time_base,
                                        AVRational { 1, decoded->sample_rate });
        frame = m_resampler->resample(decoded);
        av_frame_free(&decoded);
        if (!frame)
            return true; // dropped; the resampler logged why
    }
    std::unique_lock<std::mutex> guard(lock);
    // Waiting gives up the lock, which lets the consumer take and release frames. Stop and seek
    // are part of the condition so that a full pool cannot hold either of them up.
    m_wake.wait(guard, [this] { return m_stop || m_seekPending || !frames.isFull(); });
    if (m_stop || m_seekPending) {
        av_frame_free(&frame);
        return false;
    }
    frames.insert(FrameWrapper(frame));
    return true;
}

void AudioDecoder::decodeThread()
{
    AVPacket *packet = av_packet_alloc();
    if (!packet)
        return;
    bool drained = false;
    // Receives every frame the decoder has ready; false when a stop or seek cut it short.
    auto receiveAll = [this]() {
        for (;;) {
            AVFrame *frame = av_frame_alloc();
            if (!frame)
                return true;
            const int ret = avcodec_receive_frame(m_codecContext, frame);
            if (ret < 0) {
                av_frame_free(&frame);
                if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
                    qCritical() << "avcodec_receive_frame fail, error: " << ffmpegErrorString(ret);
                return true;
            }
            if (!queueFrame(frame))
                return false;
        }
    };

    // The lock is held at the top of each pass, where the flags are examined, and given up for
    // reading and decoding.
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        if (m_stop)
            break;
        if (m_seekPending) {
            // Runs under the lock, so the consumer sees no frames from the old position once the
            // request is cleared. A seek call arriving meanwhile waits for the lock and is served
            // on a later pass.
            avcodec_flush_buffers(m_codecContext);
            frames.flush();
            const int ret = av_seek_frame(m_formatContext, m_streamIndex, m_seekTarget, AVSEEK_FLAG_BACKWARD);
            if (ret < 0)
                qCritical() << "AudioDecoder::decodeThread av_seek_frame fail, pts: " << m_seekTarget
                            << ", error: " << ffmpegErrorString(ret);
            else
                avcodec_flush_buffers(m_codecContext);
            // The flush also ends the decoder's draining state, so the end of the file can be
            // reached and drained again.
            drained = false;
            m_seekPending = false;
            m_seekTarget = 0;
        }
        // Reading and decoding may be slow, and `queueFrame` takes this same mutex itself, so
        // holding it here would deadlock.
        guard.unlock();

        int ret = av_read_frame(m_formatContext, packet);
        if (ret == AVERROR_EOF) {
            if (!drained) {
                // The decoder's last frames come out only when it is drained.
                drained = true;
                if (avcodec_send_packet(m_codecContext, nullptr) >= 0)
                    receiveAll();
            } else {
                // The thread stays alive at the end of the file so that a later seek can still be
                // served, checking the flags about every 10 ms.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        } else if (ret < 0 && ret != AVERROR(EAGAIN)) {
            qCritical() << "av_read_frame fail, error: " << ffmpegErrorString(ret);
            // The unlock after the loop throws if the lock is not held, so it is taken again
            // before leaving.
            guard.lock();
            break;
        } else if (ret >= 0) {
            if (packet->stream_index == m_streamIndex) {
                ret = avcodec_send_packet(m_codecContext, packet);
                // The result can be ignored: when a stop or seek cuts this short, the top of the
                // loop sees the flag.
                if (ret >= 0)
                    receiveAll();
                else if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF)
                    qCritical() << "avcodec_send_packet fail, error: " << ffmpegErrorString(ret);
            }
            // Every successful read hands over a reference, including packets of other streams, so
            // it is dropped here in all cases.
            av_packet_unref(packet);
        }
        guard.lock();
    }
    guard.unlock();
    av_packet_free(&packet);
}
