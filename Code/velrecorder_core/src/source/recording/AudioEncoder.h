#pragma once

#include "audio/AudioData.h"
#include "recording/AudioEncoderConfig.h"
#include "velrecorder_core_global.h"

#include <QList>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class MediaFileWriter;
struct AVAudioFifo;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

// Encodes one captured audio stream (system audio or microphone) into an AAC M4A file during a
// recording. Blocks are queued (at most half a minute of them) and resampled on the encoder's thread into a FIFO
// of output samples, from which exact codec frames are cut; time stamps count the samples
// actually encoded, so pauses leave no gap. The file is fragmented while recording and finalised
// by stop().
class VELRECORDER_CORE_EXPORT AudioEncoder : public QObject
{
    Q_OBJECT
public:
    // Half a minute of sound at 10 ms per block (about 6 MB of 48 kHz stereo): an encoder thread
    // starved on a loaded machine falls behind by seconds, and what it has not taken yet is
    // still part of the recording.
    static constexpr int kMaxQueuedBlocks = 3000;
    // Short blocks are joined in the queue up to 1/100 s each.
    static constexpr int kJoinedBlocksPerSecond = 100;
    static constexpr int kStopWaitMs = 5000;

    AudioEncoder();
    ~AudioEncoder() override;

    bool initialize(const AudioEncoderConfig &config, const AudioFormat &inputFormat);
    bool start();
    void pause();
    void resume();
    void stop();
    // Never blocks on the queue.
    void pushAudio(const AudioData &audioData, qint64 timestamp);
    void setRecordStartTime(qint64 startTime);

    qint64 framesEncoded() const { return m_framesEncoded.load(); }
    int pendingBlocks() const;

signals:
    void initialized(bool success, QString codecName);
    void frameEncoded(qlonglong timestamp);
    void encodingError(QString error);
    void encodingFinished();

public slots:
    void processEncodingQueue();

private:
    bool setupCodec();
    bool openOutput();
    bool createResampler(const AudioFormat &format, SwrContext **out, const char *context);
    bool rebuildResampler(const AudioFormat &format);
    void encodeBlock(const AudioFrameData &block, bool emitEncoded);
    bool convertIntoFifo(const uint8_t *input, int samples);
    void encodeWholeFrames(qint64 captureTimestamp, bool emitEncoded);
    bool encodeFrame(AVFrame *frame);
    void receivePackets();
    void flushTail();
    void cleanup();
    QString codecName() const;

    AudioEncoderConfig m_config;
    AudioFormat m_inputFormat;
    AVCodecContext *m_codecCtx = nullptr;
    std::unique_ptr<MediaFileWriter> m_writer;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    SwrContext *m_swr = nullptr;
    AVAudioFifo *m_fifo = nullptr;
    QByteArray m_convertBuffer;

    // Standard threads and locks, which ThreadSanitizer sees through.
    std::thread m_thread;
    bool m_threadDone = true;  // guarded by m_queueMutex
    QList<AudioFrameData> m_queue;
    mutable std::mutex m_queueMutex;
    std::condition_variable m_queueCondition;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_initialized{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_abandonQueue{false};
    std::atomic<bool> m_trailerWritten{false};
    std::atomic<qint64> m_framesEncoded{0};
    qint64 m_nextPts = 0;
    qint64 m_recordStartTime = 0;
    bool m_recordStartTimeSet = false;
};
