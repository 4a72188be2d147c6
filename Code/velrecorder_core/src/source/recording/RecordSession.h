#pragma once

#include "audio/AudioFormat.h"
#include "recording/FrameRateLimiter.h"
#include "velrecorder_core_global.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class AudioEncoder;
class FrameData;
class HardwareEncoderProbe;
class LayerInfo;
class LayerListModel;
class RecordMetadata;
class SessionAudioTrack;
class VideoEncoder;

// One layer's encoder inside a session; deleting the entry deletes the encoder.
struct LayerEncoderInfo
{
    ~LayerEncoderInfo();

    QString layerId;
    VideoEncoder *encoder = nullptr;
    QString outputPath;
    qint64 lastTimestamp = -1;  // recording time of the last frame handed on
    qint64 framesTaken = 0;     // frames that came while recording and not paused
    qint64 framesThinned = 0;   // of those, left out to keep the layer's frame rate
    FrameRateLimiter rateLimiter;
};

// One recording: the session folder "assets/<session id>" under the output folder, one video
// encoder per video layer, the system-audio and microphone encoders, the recording clock (pauses
// excluded) and the project file, written at stop. Everything runs on the GUI thread except
// takeCapturedFrame, which capture threads call, and the encoders' draining after
// stopInBackground, which runs on a thread of the session's.
class VELRECORDER_CORE_EXPORT RecordSession : public QObject
{
    Q_OBJECT
public:
    // Layer id to the hardware device its capture produces frames on; null for CPU frames.
    using LayerDeviceProvider = std::function<void *(const QString &layerId)>;

    explicit RecordSession(QObject *parent = nullptr);
    ~RecordSession() override;

    void setLayerListModel(LayerListModel *model) { m_layerListModel = model; }
    void setLayerDeviceProvider(LayerDeviceProvider provider);
    void setSystemAudioEnabled(bool enabled);
    void setMicrophoneEnabled(bool enabled);
    void setQuality(int level, int qp);
    // Replaces the machine's hardware encoders for the layer encoders (tests); null: the real ones.
    void setHardwareProbe(std::shared_ptr<HardwareEncoderProbe> probe) { m_hardwareProbe = std::move(probe); }

    bool initialize(const QString &rootFolder, const QSize &encodeSize, int fps);
    bool start();
    void pause();
    void resume();
    // Stops and drains every encoder, saves the project file; returns when all is done.
    void stop();
    // Stops taking frames and sound and returns at once: the encoders drain their queues and
    // close their files on a thread of the session's. Then, on the session's thread, the
    // project file is saved (its files are complete by then) and recordingStopped is emitted.
    // With `audioTail`, the audio encoders are stopped only once markAudioComplete() says the
    // sound up to the stop has reached them (or kAudioTailWaitMs after the video is done): a
    // server delivers its last sound late on a busy machine.
    void stopInBackground(bool audioTail = false);
    void markAudioComplete();
    static constexpr int kAudioTailWaitMs = 1000;
    bool isStopping() const { return m_stopping; }
    // Completes a stop begun in the background now, blocking until the files are complete.
    void waitForStop();

    // The frame stays the caller's: the encoder keeps a reference to its pixels, not the object.
    // A layer without an encoder yet gets one sized by this frame.
    void pushFrame(const QString &layerId, FrameData *frame);
    // Any thread: hands a frame to its layer's encoder, stamped with its capture time on the
    // recording clock. False when the layer has no encoder yet (pushFrame on the GUI thread makes
    // it); true when the frame was taken or belongs to no recorded moment.
    bool takeCapturedFrame(const QString &layerId, FrameData *frame);
    bool addLayerEncoder(const QString &layerId, int width, int height, const QString &layerName, void *device);
    bool initializeLayerEncoders();
    void recordInitialLayers();
    QString generateSessionId() const;

    bool initSystemAudioEncoder(const AudioFormat &inputFormat);
    bool initMicrophoneEncoder(const AudioFormat &inputFormat);

    QString sessionId() const { return m_sessionId; }
    QString sessionFolder() const { return m_sessionFolder; }
    RecordMetadata *metadata() const { return m_metadata; }
    bool isRecording() const { return m_recording; }
    bool isPaused() const { return m_paused; }
    int fps() const { return m_fps; }
    int qualityLevel() const { return m_qualityLevel; }
    int qp() const { return m_qp; }
    // Milliseconds of recording: frozen while paused, pauses excluded, 0 when not recording.
    qint64 currentTimestamp() const;
    // The recording time of a moment on CLOCK_MONOTONIC (ns), or -1 for a moment before the
    // start or inside a pause.
    qint64 recordingTimeAt(qint64 monotonicNs) const;
    AudioEncoder *audioEncoder() const;
    AudioEncoder *microphoneEncoder() const;
    // The encoder of a layer, or null.
    VideoEncoder *layerEncoder(const QString &layerId) const;
    int layerEncoderCount() const { return int(m_layerEncoders.size()); }

signals:
    void recordingStarted();
    void recordingStopped();
    void recordingPaused();
    void recordingResumed();
    void encoderInitialized(QString layerId, bool success, QString encoderName);
    // A layer without a known size got its encoder from its first frame of this size.
    void layerVideoSizeFound(QString layerId, QSize size);
    void frameEncoded(QString layerId, qlonglong pts);
    void encodingError(QString layerId, QString error);
    void sessionFinished();

private slots:
    void onEncoderInitialized(bool success, QString encoderName);
    void onFrameEncoded(qlonglong pts);
    void onEncodingError(QString error);
    void onEncodingFinished();

private:
    void onAudioTrackFinished(SessionAudioTrack *track);
    QString layerIdOfSender() const;
    void checkAllFinished();
    QSize layerEncodeSize(const LayerInfo *layer, bool *waitForFirstFrame) const;
    void pushLocked(const QString &layerId, LayerEncoderInfo *info, FrameData *frame);
    qint64 recordingTimeLocked(qint64 monotonicNs) const;
    struct StoppingEncoders;
    StoppingEncoders beginStop();
    void stopEncoders(const StoppingEncoders &encoders, bool audioTail);
    void completeStop();

    QString m_sessionId;
    QString m_sessionFolder;
    QSize m_encodeSize;
    int m_fps = 30;
    int m_bitRate = 30000000;
    int m_qualityLevel = 1;
    int m_qp = 18;
    bool m_recording = false;
    bool m_paused = false;
    bool m_initialized = false;
    bool m_stopping = false;       // between the start of a stop and its completion
    std::thread m_stopThread;      // drains the encoders after stopInBackground
    std::mutex m_audioTailMutex;
    std::condition_variable m_audioTailCondition;
    bool m_audioComplete = false;  // guarded by m_audioTailMutex
    QDateTime m_startTime;
    // The recording clock is CLOCK_MONOTONIC, the clock of capture times. Changed on the GUI
    // thread under m_frameMutex, with m_takingFrames and m_layerEncoders, read by capture threads
    // under it.
    mutable QMutex m_frameMutex;
    bool m_takingFrames = false;
    qint64 m_recordStartNs = 0;
    qint64 m_pausedTotalNs = 0;
    qint64 m_pauseStartNs = 0;
    qint64 m_lastResumeNs = 0;
    QMap<QString, LayerEncoderInfo *> m_layerEncoders;
    RecordMetadata *m_metadata = nullptr;
    LayerListModel *m_layerListModel = nullptr;
    LayerDeviceProvider m_deviceProvider;
    std::shared_ptr<HardwareEncoderProbe> m_hardwareProbe;
    int m_finishedCount = 0;
    QSet<const QObject *> m_finishedEncoders;  // each encoder counts once
    bool m_sessionFinishedEmitted = false;

    SessionAudioTrack *m_systemAudio;
    SessionAudioTrack *m_microphone;
};
