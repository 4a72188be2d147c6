/*
 * Decodes a video ahead of its consumer on one thread, filling a bounded pool of frames. The
 * consumer looks at frames with frameAt() and gives them back with releaseFrame(), which wakes the
 * thread when it waits for room. seek() only leaves a request, which the thread carries out
 * between packets. m_lock guards the pool, the flags and the playback time, and is let go during
 * reading and decoding. At the end of the file the thread stays alive, so a later seek can resume
 * it.
 */
#include "playback/PlaybackVideoDecoder.h"

#include "playback/VideoDecoderReceive.h"

#include <QDebug>

#include <chrono>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

PlaybackVideoDecoder::PlaybackVideoDecoder() = default;

PlaybackVideoDecoder::~PlaybackVideoDecoder()
{
    {
        // Set under the lock so that queueFrame() cannot miss it between testing its condition and
        // going to sleep.
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    // The thread uses the pool until it exits, so the join comes before the clearing.
    if (m_thread.joinable())
        m_thread.join();
    m_frames.clear();
}

void PlaybackVideoDecoder::start(uint32_t poolCapacity)
{
    // A second start() is ignored while a thread exists, and so is one without an open codec.
    if (m_thread.joinable() || !m_codecContext)
        return;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_frames.resize(poolCapacity);
        m_stop = false;
    }
    m_thread = std::thread(&PlaybackVideoDecoder::decodeThread, this);
}

void PlaybackVideoDecoder::seek(int64_t ms)
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Only the request is stored, since the thread may be using the format and codec contexts
        // right now. If several seeks arrive before it looks, the last target wins.
        m_seekTarget = msToPts(ms);
        m_seekPending = true;
        m_reachedEnd = false;
        // The frames queued belong to the old position: until the thread has sought, a consumer
        // must find nothing rather than them.
        m_frames.flush();
    }
    // The thread may be asleep in queueFrame() with a frame of the old position; this makes it
    // drop that frame and turn to the seek.
    m_wake.notify_one();
}

bool PlaybackVideoDecoder::reachedEnd()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_reachedEnd;
}

FrameWrapper PlaybackVideoDecoder::frameAt(uint32_t n)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_frames.at(n);
}

void PlaybackVideoDecoder::releaseFrame(const FrameWrapper &wrapper)
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Found by pts, so a frame that a seek has already flushed does no harm here.
        m_frames.release(wrapper.pts);
    }
    m_wake.notify_one();
}

void PlaybackVideoDecoder::setDecodeTimeMs(int64_t ms)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_decodeTimeMs = ms;
}

uint32_t PlaybackVideoDecoder::queuedFrames()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_frames.size();
}

uint32_t PlaybackVideoDecoder::heldFrames()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_frames.heldFrames();
}

int64_t PlaybackVideoDecoder::skippedPackets()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_skippedPackets;
}

// Decides whether a packet is decoded or dropped to catch up. A packet more than a second behind
// starts the skipping: at a decode time of 5000 ms, 3999 is dropped and 4000 accepted. Skipping
// then lasts until a key frame, because the frames between build on ones that were not decoded.
bool PlaybackVideoDecoder::acceptPacket(bool keyFrame, int64_t packetMs, int64_t decodeTimeMs, bool *skipping)
{
    if (keyFrame) {
        *skipping = false;
        return true;
    }
    if (*skipping || (packetMs != AV_NOPTS_VALUE && packetMs + 1000 < decodeTimeMs)) {
        *skipping = true;
        return false;
    }
    return true;
}

bool PlaybackVideoDecoder::queueFrame(AVFrame *frame, int64_t *waitNs)
{
    frame->time_base = m_stream->time_base;
    // The wrapper, the pool's order and the time in ms all rest on pts, so a missing one is filled
    // in first.
    if (frame->pts == AV_NOPTS_VALUE)
        frame->pts = frame->best_effort_timestamp;
    std::unique_lock<std::recursive_mutex> guard(m_lock);
    const int64_t waitStart = nowNs();
    // The mutex is recursive and the wait gives up just one hold, so the caller must not hold it;
    // decodeThread() unlocks before it receives frames. Otherwise the consumer could never free a
    // slot.
    m_wake.wait(guard, [this] { return m_stop || m_seekPending || !m_frames.isFull(); });
    *waitNs += nowNs() - waitStart;
    if (m_stop || m_seekPending) {
        // Ownership came with the call, so a frame that is not queued is freed here.
        av_frame_free(&frame);
        return false;
    }
    FrameWrapper wrapper(frame);
    wrapper.timeMs = float(ptsToMs(frame->pts));
    // The lock has been held since the wait ended, so the pool still has room.
    m_frames.insert(wrapper);
    return true;
}

void PlaybackVideoDecoder::decodeThread()
{
    AVPacket *packet = av_packet_alloc();
    if (!packet)
        return;
    bool drained = false;
    // Held at the top of each pass; every branch that continues or breaks takes it again first.
    std::unique_lock<std::recursive_mutex> guard(m_lock);
    for (;;) {
        if (m_stop)
            break;
        // The lock stays held from this test until the flag is cleared, so a seek() arriving
        // meanwhile waits and sets a new request instead of being lost.
        if (m_seekPending) {
            avcodec_flush_buffers(m_codecContext);
            m_frames.flush();
            const int ret = av_seek_frame(m_formatContext, m_streamIndex, m_seekTarget, AVSEEK_FLAG_BACKWARD);
            if (ret < 0)
                qCritical() << "av_seek_frame fail, pts:" << m_seekTarget << ", error:" << ffmpegErrorString(ret);
            else
                avcodec_flush_buffers(m_codecContext);
            // The new position has its own end to drain to and starts from a key frame, so neither
            // the drained nor the skipping state may carry over.
            drained = false;
            m_reachedEnd = false;
            m_skipping = false;
            m_seekPending = false;
            m_seekTarget = 0;
        }
        // Reading and decoding can be slow; without the lock, consumer calls go through meanwhile.
        guard.unlock();

        const int64_t start = nowNs();
        int64_t waitNs = 0;
        int64_t counted = 0;
        auto onFrame = [&](AVFrame *frame) {
            ++counted;
            return queueFrame(frame, &waitNs);
        };

        int ret = av_read_frame(m_formatContext, packet);
        if (ret == AVERROR(EAGAIN)) {
            guard.lock();
            continue;
        }
        if (ret == AVERROR_EOF || (ret < 0 && avio_feof(m_formatContext->pb))) {
            if (!drained) {
                // The frames the decoder holds back are the file's last ones: drain it once.
                drained = true;
                if (sendEndOfInput() >= 0)
                    receiveFrames("avcodec_receive_frame fail, error: ", onFrame);
                guard.lock();
                // A seek that came during the draining makes this the end of the old position, so
                // it is not reported. The flag means decoding is done; queued frames may still
                // wait to be shown.
                m_reachedEnd = !m_seekPending;
                guard.unlock();
            } else {
                // Already drained: the loop idles in short sleeps until a seek or stop shows up at
                // its top.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            guard.lock();
            continue;
        }
        if (ret < 0) {
            qCritical() << "av_read_frame fail, error: " << ffmpegErrorString(ret);
            guard.lock();
            break;
        }
        if (packet->stream_index != m_streamIndex) {
            av_packet_unref(packet);
            guard.lock();
            continue;
        }

        // The playback time and the skip counter are shared with other threads, so the choice is
        // made under the lock.
        guard.lock();
        const bool key = packet->flags & AV_PKT_FLAG_KEY;
        const bool accepted = acceptPacket(key, ptsToMs(packet->pts), m_decodeTimeMs, &m_skipping);
        if (!accepted)
            ++m_skippedPackets;
        guard.unlock();
        if (!accepted) {
            av_packet_unref(packet);
            guard.lock();
            continue;
        }

        ret = avcodec_send_packet(m_codecContext, packet);
        av_packet_unref(packet);
        if (ret < 0 && ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) {
            qCritical() << "avcodec_send_packet fail, error: " << ffmpegErrorString(ret);
            guard.lock();
            break;
        }
        if (ret >= 0)
            receiveFrames("avcodec_receive_frame fail, error: ", onFrame);

        guard.lock();
        m_decodedCount += counted;
        m_decodeNs += nowNs() - start;
        // Time spent waiting for room is kept apart, so the average shows decoding work alone: 1.5
        // s for 100 frames with 1 s of waiting gives 5 ms per frame.
        m_waitNs += waitNs;
        if (m_decodedCount >= 100) {
            qDebug().noquote() << "file: " + m_path + ", decodeThread average use time per frame: "
                    << float(m_decodeNs - m_waitNs) / float(m_decodedCount) / 1000000.0f << " ms";
            m_decodedCount = m_decodeNs = m_waitNs = 0;
        }
    }
    guard.unlock();
    av_packet_free(&packet);
}
