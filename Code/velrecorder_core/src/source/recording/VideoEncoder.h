#pragma once

#include "media/VideoEncoderConfig.h"
#include "recording/VideoFrame.h"
#include "velrecorder_core_global.h"

#include <QList>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class BandedColorConverter;
class FrameBufferPool;
class FrameData;
class GLFrameData;
class HardwareFrameConverter;
struct ConvertedFrame;
class HardwareEncoderProbe;
class MediaFileWriter;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// Turns the captured frames of one layer into one H.264 MP4 file. A hardware encoder is used
// when one opens (and encodes a test frame), libx264 "ultrafast" otherwise. Frames are queued and
// converted to BT.709 limited range and encoded on the encoder's own thread. The first few wait
// by reference to the producer's pooled buffers; behind them frames are copied into the
// encoder's own memory, so that a producer with a small pool keeps capturing through a burst of
// load; past the byte limit they wait by reference again, until the producer's pool runs dry. GL frames are converted to NV12 on the
// GPU first (on the pushing thread) and only NV12 is read back; where that cannot be done their
// pixels are read back as they are and converted on the CPU. The file is fragmented while
// recording and finalised by stop(), which encodes every frame still queued first.
class VELRECORDER_CORE_EXPORT VideoEncoder : public QObject
{
    Q_OBJECT
public:
    // Queued frames that may hold the producer's own buffers; later ones are copied.
    static constexpr int kFramesHeldByReference = 3;
    // stop() gives the queue up only when the encoder made no progress for this long.
    static constexpr int kStopWaitMs = 5000;

    // Threads of the software path. Their number follows the machine, not a fixed low one: the
    // work per frame is the same either way, but when other programs keep every processor busy
    // the scheduler shares time out by thread, and too few threads leave the encoder behind.
    struct SoftwareThreads
    {
        int encoder = 1;          // libx264's frame threads
        int conversionBands = 1;  // bands converted side by side into the encoder's frame
    };
    static SoftwareThreads softwareThreads(int processors, int height);

    // `probe` replaces the machine's hardware encoders (tests); null uses the real ones.
    explicit VideoEncoder(std::shared_ptr<HardwareEncoderProbe> probe = nullptr);
    ~VideoEncoder() override;

    bool initialize(const VideoEncoderConfig &config);
    bool start();
    // Never blocks on the queue; the caller keeps the frame object and may delete it on return.
    void pushFrame(FrameData *frame, qint64 timestampMs);
    void pause();
    void resume();
    // Encodes what is queued and closes the file. With `holdUntilMs`, a still picture at the end
    // (no frame came since) is repeated so that the video lasts until that time. Blocks until the
    // queue is drained; it may be called on another thread than the pushing one once endInput
    // has been called there.
    void stop(qint64 holdUntilMs = -1);
    // The pushing thread's part of a stop: frames still being converted on the GPU are queued,
    // and with `holdUntilMs` the still picture at the end is held until that time. No frame may
    // be pushed after it.
    void endInput(qint64 holdUntilMs = -1);
    // Bytes of copied frames the queue may hold; set before start(). By default a sixteenth of
    // the machine's memory, at most 512 MiB.
    void setQueueByteLimit(qint64 bytes) { m_queueByteLimit = bytes; }
    qint64 queueByteLimit() const { return m_queueByteLimit; }

    QString encoderDisplayName() const;
    static QString encoderDisplayName(EncoderType type);
    EncoderType encoderType() const { return m_encoderType; }
    const VideoEncoderConfig &config() const { return m_config; }
    qint64 framesEncoded() const { return m_framesEncoded.load(); }
    // GL frames are converted to NV12 on the GPU (set by the first GL frame; pushing thread only).
    bool isGpuAssisted() const { return m_gpuAssisted; }
    // Frames lost to a failed conversion or an abandoned queue since start().
    qint64 framesDropped() const { return m_framesDropped.load(); }
    // Frames copied into the encoder's own memory since start(), and the longest the queue was.
    qint64 framesCopied() const { return m_framesCopied.load(); }
    int longestQueue() const { return m_longestQueue.load(); }

signals:
    void initialized(bool success, QString encoderName);
    void frameEncoded(qlonglong pts);
    void encodingError(QString error);
    void encodingFinished();

private:
    bool findHardwareEncoder();
    bool openSoftwareEncoder();
    bool createOutputFile();
    bool failInitialize(const char *warning);
    void enqueue(VideoFrame frame);
    void enqueueHold(qint64 holdUntilMs);
    void enqueueConverted(const QList<ConvertedFrame> &frames);
    void pushGlFrame(const GLFrameData &frame, qint64 timestampMs);
    void encodeLoop();
    bool convertAndEncode(const VideoFrame &frame);
    bool uploadToHardware(AVFrame **toEncode);
    bool encodeFrame(AVFrame *frame);
    void writePacket(AVPacket *packet);
    qint64 nextPts(qint64 timestampMs);
    void cleanup();

    VideoEncoderConfig m_config;
    EncoderType m_encoderType = EncoderType::None;
    std::shared_ptr<HardwareEncoderProbe> m_probe;

    AVCodecContext *m_codecCtx = nullptr;
    std::unique_ptr<MediaFileWriter> m_writer;
    AVFrame *m_frame = nullptr;     // software frame in the codec's (or upload) pixel format
    AVFrame *m_hwFrame = nullptr;   // upload target when the codec takes hardware frames
    AVPacket *m_packet = nullptr;
    std::unique_ptr<BandedColorConverter> m_converter;  // used by the encode thread only
    bool m_useHwFrames = false;
    int m_uploadFailures = 0;
    // GL frames: made by the first one, used on the pushing thread only.
    HardwareFrameConverter *m_frameConverter = nullptr;
    bool m_gpuAssisted = false;
    bool m_gpuConverted = false;  // a GL frame went through the GPU conversion
    bool m_inputEnded = false;    // endInput ran for this run; pushing thread only

    // Standard threads and locks, which ThreadSanitizer sees through.
    std::thread m_thread;
    bool m_threadDone = true;  // guarded by m_queueMutex
    QList<VideoFrame> m_frameQueue;
    std::shared_ptr<FrameBufferPool> m_copies;  // the encoder's own frames; guarded by m_queueMutex
    qint64 m_queuedCopyBytes = 0;               // guarded by m_queueMutex
    qint64 m_lastQueuedMs = -1;                 // guarded by m_queueMutex
    bool m_queueFull = false;                   // guarded by m_queueMutex
    qint64 m_queueByteLimit;
    std::mutex m_queueMutex;
    std::condition_variable m_queueCondition;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_initialized{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_abandonQueue{false};
    std::atomic<qint64> m_framesEncoded{0};
    std::atomic<qint64> m_framesDropped{0};
    std::atomic<qint64> m_framesCopied{0};
    std::atomic<int> m_longestQueue{0};
    qint64 m_lastPts = -1;
    qint64 m_lastDts = -1;
    qint64 m_ptsStep = 1;
    std::mutex m_encoderMutex;
};
