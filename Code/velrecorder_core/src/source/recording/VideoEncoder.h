#pragma once

#include "recording/VideoEncoderConfig.h"
#include "recording/VideoFrame.h"
#include "velrecorder_core_global.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class FrameData;
class HardwareEncoderProbe;
class MediaFileWriter;
class QThread;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// Turns the captured frames of one layer into one H.264 MP4 file. A hardware encoder is used
// when one opens (and encodes a test frame), libx264 "ultrafast" otherwise. Frames are queued by
// reference (at most 10, the oldest dropped first) and converted to BT.709 limited range and
// encoded on the encoder's own thread. The file is fragmented while recording and finalised by
// stop(), which encodes every frame still queued first.
class VELRECORDER_CORE_EXPORT VideoEncoder : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxQueuedFrames = 10;
    static constexpr int kStopWaitMs = 5000;

    // `probe` replaces the machine's hardware encoders (tests); null uses the real ones.
    explicit VideoEncoder(std::shared_ptr<HardwareEncoderProbe> probe = nullptr);
    ~VideoEncoder() override;

    bool initialize(const VideoEncoderConfig &config);
    bool start();
    // Never blocks on the queue; the caller keeps the frame object and may delete it on return.
    void pushFrame(FrameData *frame, qint64 timestampMs);
    void pause();
    void resume();
    void stop();

    QString encoderDisplayName() const;
    static QString encoderDisplayName(EncoderType type);
    EncoderType encoderType() const { return m_encoderType; }
    const VideoEncoderConfig &config() const { return m_config; }
    qint64 framesEncoded() const { return m_framesEncoded.load(); }
    // Frames lost to a full queue or a failed conversion since start().
    qint64 framesDropped() const { return m_framesDropped.load(); }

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
    SwsContext *m_swsCtx = nullptr;
    int m_swsWidth = 0;
    int m_swsHeight = 0;
    int m_swsFormat = -1;
    bool m_useHwFrames = false;
    int m_uploadFailures = 0;

    QThread *m_thread = nullptr;
    QList<VideoFrame> m_frameQueue;
    QMutex m_queueMutex;
    QWaitCondition m_queueCondition;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_initialized{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_abandonQueue{false};
    std::atomic<qint64> m_framesEncoded{0};
    std::atomic<qint64> m_framesDropped{0};
    qint64 m_lastPts = -1;
    qint64 m_lastDts = -1;
    qint64 m_ptsStep = 1;
    QMutex m_encoderMutex;
};
