#pragma once

#include "audio/AudioData.h"
#include "recording/RecordAudioRoute.h"
#include "velrecorder_core_global.h"

#include <QJSValue>
#include <QMetaObject>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class AudioEncoder;
class AudioManager;
class FrameData;
class HistoryListModel;
class LayerInfo;
class CapturedFrameRoute;
class LayerManager;
class QElapsedTimer;
class QTimer;
class RecordSession;
class HardwareEncoderProbe;
class SystemController;
class ZoomEventTracker;

// The recording state machine of the recorder: starts a RecordSession with the layers of the
// layer manager, the audio captures and their encoders and the mouse tracks; routes frames and
// audio into it while recording; keeps the duration; guards the free disk space; and on stop
// turns the session folder into a finished project (thumbnail, history entry). Everything runs
// on the GUI thread; a stop returns at once with the status RecordStatus_Stopped while the
// encoders drain on the session's thread, and finishes (project, history, callback, Idle) when
// the files are complete.
class VELRECORDER_CORE_EXPORT RecordController : public QObject
{
    Q_OBJECT
public:
    enum RecordStatus {
        RecordStatus_Idle = 0,
        RecordStatus_Recording = 1,
        RecordStatus_Paused = 2,
        RecordStatus_Stopped = 3,
    };
    Q_ENUM(RecordStatus)

    enum RecordQuality {
        RecordQuality_Best = 0,
        RecordQuality_High = 1,
        RecordQuality_Medium = 2,
        RecordQuality_Low = 3,
    };
    Q_ENUM(RecordQuality)

    enum ExportResolution {
        ExportResolution_Original = 0,
        ExportResolution_4K = 1,
        ExportResolution_2K = 2,
        ExportResolution_1080P = 3,
        ExportResolution_720P = 4,
        ExportResolution_480P = 5,
    };
    Q_ENUM(ExportResolution)

    static constexpr qint64 kMinFreeDiskMB = 500;
    static constexpr int kDurationIntervalMs = 100;
    static constexpr int kSystemAudioFormatWaitMs = 500;

    // Bytes free to this user on the volume of a path, or -1 when unknown.
    using FreeSpaceSource = std::function<qint64(const QString &path)>;
    // Empty when screens can be captured, else the message that refuses the start.
    using CaptureCheck = std::function<QString()>;

    explicit RecordController(QObject *parent = nullptr);
    ~RecordController() override;

    RecordStatus recordStatus() const { return m_recordStatus; }
    RecordQuality recordQuality() const { return m_recordQuality; }
    int recordFps() const { return m_recordFps; }
    QString recordOutputDir() const { return m_recordOutputDir; }
    qint64 recordDuration() const { return m_recordDuration; }
    QSize outputSize() const { return m_outputSize; }
    RecordSession *recordSession() const { return m_session; }
    bool hideTaskbarOnRecord() const { return m_hideTaskbarOnRecord; }
    bool hideDesktopIconsOnRecord() const { return m_hideDesktopIconsOnRecord; }

    void setRecordQuality(RecordQuality quality);
    void setRecordFps(int fps);
    void setRecordOutputDir(const QString &dir);
    void setOutputSize(const QSize &size);
    void setHideTaskbarOnRecord(bool hide);
    void setHideDesktopIconsOnRecord(bool hide);

    // Also gives the manager's screen captures the direct way of their frames into the session.
    void setLayerManager(LayerManager *manager);
    void setAudioManager(AudioManager *manager) { m_audioManager = manager; }
    void setZoomEventTracker(ZoomEventTracker *tracker) { m_zoomEventTracker = tracker; }
    void setSystemController(SystemController *controller) { m_systemController = controller; }
    void setHistoryListModel(HistoryListModel *model) { m_historyListModel = model; }
    // Platform seams; the defaults ask the file system and the X server.
    void setFreeSpaceSource(FreeSpaceSource source);
    void setCaptureCheck(CaptureCheck check);
    // Replaces the machine's hardware encoders for the sessions' layer encoders; null: the real ones.
    void setHardwareProbe(std::shared_ptr<HardwareEncoderProbe> probe) { m_hardwareProbe = std::move(probe); }

    qint64 currentTimestamp() const;

    bool startRecord(RecordQuality quality, int fps, QJSValue onSuccess, QJSValue onFailure);
    void pauseRecord();
    void resumeRecord();
    void stopRecord(QJSValue onSuccess, QJSValue onFailure);
    // Finishes a stop whose encoders are still draining now, blocking until its files are
    // complete; nothing when no stop is pending.
    void waitForStop();
    void restartRecord();
    void deleteRecord();

    // The default seams.
    static qint64 systemFreeBytes(const QString &path);
    static QString systemCaptureCheck();

signals:
    void recordStatusChanged();
    void recordQualityChanged();
    void recordFpsChanged();
    void recordOutputDirChanged();
    void recordDurationChanged();
    void outputSizeChanged();
    void hideTaskbarOnRecordChanged();
    void hideDesktopIconsOnRecordChanged();
    void recordStoppedDueToDiskSpace(qlonglong availableMB, QString metadataPath);

public slots:
    void onFrameReceived(QString layerId, FrameData *frame);
    void onAudioCaptured(AudioData audioData);
    void onMicrophoneCaptured(AudioData audioData);

private slots:
    void onDurationTimerTimeout();
    void finishStop();

private:
    void setRecordStatus(RecordStatus status);
    void resetPendingSystemAudioEncoderInit();
    void tryInitializeSystemAudioEncoder(bool fromTimeout);
    // Cancels pending audio-encoder work of earlier attempts.
    void invalidatePendingWork();
    void cleanupCurrentRecording();
    void checkDiskSpaceAndStopIfNeeded();
    QString generateThumbnail(const QString &videoPath, const QRect &region, const QString &folder);
    bool failStart(const QString &warning, const QString &message, const QJSValue &onFailure);
    void destroySession();
    void resendCapturedPictures();
    void resetDuration();
    void restoreDesktop();
    LayerInfo *firstScreenLayer() const;
    int chooseFrameRate(int fps) const;
    void startAudio(const QElapsedTimer &elapsed);
    void startMicrophone(const QElapsedTimer &elapsed);
    void routeCaptured(RecordAudioRoute::Track track, const AudioData &audioData);
    void deliverPendingAudio();
    void endAudioTailIfDone();
    void stopAudioCaptures();
    // Removes the session folder and the project file of the current session.
    void discardSessionFiles();

    // What a stop keeps for its end, once the session's files are complete.
    struct PendingStop
    {
        bool active = false;
        QJSValue onSuccess;
        QString sessionId;
        qint64 duration = 0;
        QString sessionFolder;
        QString projectPath;
        QString videoPath;
        QRect region;
        qint64 lowDiskMB = -1;  // a stop of the disk-space guard signals it at the end
    };

    RecordSession *m_session = nullptr;
    PendingStop m_pendingStop;
    RecordAudioRoute m_audioRoute;
    quint64 m_stopGeneration = 0;  // tells a session's late report of its end from the current one
    RecordStatus m_recordStatus = RecordStatus_Idle;
    RecordQuality m_recordQuality = RecordQuality_High;
    int m_recordFps = 60;
    QString m_recordOutputDir;
    QString m_lastStoppedProjectPath;
    QSize m_outputSize{1920, 1080};
    QTimer *m_durationTimer = nullptr;
    qint64 m_recordDuration = 0;
    qint64 m_startTime = 0;
    qint64 m_pausedTotal = 0;
    qint64 m_pauseStart = 0;
    LayerManager *m_layerManager = nullptr;
    std::shared_ptr<CapturedFrameRoute> m_frameRoute;
    AudioManager *m_audioManager = nullptr;
    ZoomEventTracker *m_zoomEventTracker = nullptr;
    SystemController *m_systemController = nullptr;
    HistoryListModel *m_historyListModel = nullptr;
    bool m_hideTaskbarOnRecord = false;
    bool m_hideDesktopIconsOnRecord = false;
    QMetaObject::Connection m_pendingSystemAudioConnection;
    quint64 m_startGeneration = 0;
    bool m_systemAudioEncoderPending = false;
    bool m_systemAudioEncoderInitialized = false;
    FreeSpaceSource m_freeSpaceSource;
    CaptureCheck m_captureCheck;
    std::shared_ptr<HardwareEncoderProbe> m_hardwareProbe;
};
