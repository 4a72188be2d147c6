#pragma once

#include "playback/AudioResampler.h"
#include "playback/DecodedFramePool.h"
#include "velrecorder_core_global.h"

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct AVCodecContext;
struct AVCodecParameters;
struct AVFormatContext;

// Decodes one audio file on its own thread into 16-bit interleaved stereo at 48 kHz, keeping up
// to 100 frames ahead of the consumer, and seeks on request. The consumer takes frames from
// `frames` under `lock` and gives them back with releaseFrame.
class VELRECORDER_CORE_EXPORT AudioDecoder
{
public:
    static constexpr uint32_t kPoolCapacity = 100;

    AudioDecoder();
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder &) = delete;
    AudioDecoder &operator=(const AudioDecoder &) = delete;

    bool open(const QString &path);
    // Sizes the pool (capacity, 100 unless a caller needs less) and starts the decode thread.
    void start(uint32_t capacity = kPoolCapacity);
    void seek(int64_t ms);
    void releaseFrame(const FrameWrapper &wrapper);

    // The time base of the frames' pts: 1/48000 once resampled, else the stream's.
    AVRational timeBase() const;
    int64_t ptsToMs(int64_t pts) const;
    bool hasResampler() const { return m_resampler != nullptr; }
    const AVChannelLayout &targetLayout() const { return m_targetLayout; }
    AVSampleFormat targetFormat() const { return m_targetFormat; }
    int targetRate() const { return m_targetRate; }

    std::mutex lock;
    DecodedFramePool frames;

private:
    void decodeThread();
    void close();
    // Waits for room and queues the frame; false (frame freed) when stopping or seeking.
    bool queueFrame(AVFrame *frame);

    QString m_path;
    AVFormatContext *m_formatContext = nullptr;
    int m_streamIndex = -1;
    AVCodecParameters *m_codecParameters = nullptr;
    AVCodecContext *m_codecContext = nullptr;
    AVChannelLayout m_targetLayout {};
    AVSampleFormat m_targetFormat = AV_SAMPLE_FMT_S16;
    int m_targetRate = 48000;
    std::shared_ptr<AudioResampler> m_resampler;
    bool m_stop = false;
    std::thread m_thread;
    std::condition_variable m_wake;
    bool m_seekPending = false;
    int64_t m_seekTarget = 0;
};
