#pragma once

#include "playback/DecodedFramePool.h"
#include "playback/VideoDecoder.h"

#include <condition_variable>
#include <mutex>
#include <thread>

// Decodes ahead of the playback position on its own thread into a small pts-ordered pool. The
// consumer takes frames with frameAt, gives them back with releaseFrame and reports where it is
// with setDecodeTimeMs; falling more than a second behind makes the thread skip to the next
// key frame.
class VELRECORDER_CORE_EXPORT PlaybackVideoDecoder : public VideoDecoder
{
public:
    PlaybackVideoDecoder();
    ~PlaybackVideoDecoder() override;

    // After a successful init: sizes the pool and starts the decode thread.
    void start(uint32_t poolCapacity);

    void seek(int64_t ms);
    FrameWrapper frameAt(uint32_t n);
    void releaseFrame(const FrameWrapper &wrapper);
    void setDecodeTimeMs(int64_t ms);
    uint32_t queuedFrames();
    uint32_t heldFrames();
    // Decoded frames dropped unseen because the thread was skipping to a key frame.
    int64_t skippedPackets();
    // Every frame of the file has gone to the pool (until the next seek): a pool without a
    // frame after the current one then means the file has no more, not that decoding is behind.
    bool reachedEnd();

    // The consumer may hold this lock across several calls (it is recursive).
    std::recursive_mutex &lock() { return m_lock; }

    // The packet rule of the decode thread: whether a packet is decoded (false: dropped),
    // updating the skipping state. `packetMs` is AV_NOPTS_VALUE when unknown.
    static bool acceptPacket(bool keyFrame, int64_t packetMs, int64_t decodeTimeMs, bool *skipping);

private:
    void decodeThread();
    // Waits for room, then queues the frame; false (frame freed) when stopping or seeking.
    bool queueFrame(AVFrame *frame, int64_t *waitNs);

    bool m_stop = false;
    DecodedFramePool m_frames;
    std::thread m_thread;
    std::recursive_mutex m_lock;
    std::condition_variable_any m_wake;
    int64_t m_decodeTimeMs = 0;
    bool m_skipping = false;
    bool m_seekPending = false;
    bool m_reachedEnd = false;
    int64_t m_seekTarget = 0;
    int64_t m_skippedPackets = 0;
    int64_t m_decodedCount = 0;
    int64_t m_decodeNs = 0;
    int64_t m_waitNs = 0;
};
