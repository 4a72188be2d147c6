#pragma once

#include "mousetrack/MouseState.h"
#include "mousetrack/MouseTrackTypes.h"
#include "velrecorder_core_global.h"

#include <QElapsedTimer>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QRect>
#include <QTimer>

#include <memory>

namespace MouseTrack {

class PointerSource;

// Samples the mouse every 8 ms on the GUI thread. While tracking it publishes every change of
// the cursor state; while recording it also appends samples to one track per screen and, when
// the recording stops, writes each non-empty track as "mouse_screen<N>.mtrack" into the
// recording's folder.
class VELRECORDER_CORE_EXPORT MouseTracker : public QObject
{
    Q_OBJECT
public:
    enum State { Idle = 0, Tracking = 1, Recording = 2 };

    struct ScreenEntry
    {
        int32_t index = 0;
        QRect geometry;  // logical pixels on the virtual desktop
        QString name;
        bool primary = false;
        double devicePixelRatio = 1.0;
    };

    static constexpr int kSampleIntervalMs = 8;

    explicit MouseTracker(QObject *parent = nullptr);
    ~MouseTracker() override;

    bool startTracking();
    bool startRecording(const QString &outputDir);
    void stopRecording();
    void stopTracking();
    void pauseRecording();
    void resumeRecording();
    QMap<int, QString> savedTrackPaths() const;
    State state() const;

signals:
    void mouseStateChanged(MouseTrack::MouseState state);
    void trackingStarted();
    void trackingStopped();
    void recordingStarted();
    void recordingStopped(bool success);
    void screensChanged();

private slots:
    void sampleMouseState();
    void onScreensChanged();

private:
    bool openSource();
    void detectScreens();
    void resetClock();
    int64_t clockTime() const;
    Track *createTrack(int screenIndex, const QRect &geometry);
    void openTrackForRow(const ScreenEntry &row);
    void publishAndRecord(const MouseState &state, uint8_t mask);
    void recordPoint(const MouseState &state);
    bool saveTracks();
    void endPause();

    mutable QMutex m_mutex;
    State m_state = Idle;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_paused = false;
    int64_t m_accumulatedPause = 0;
    int64_t m_pauseStart = 0;
    QList<ScreenEntry> m_screens;
    MouseState m_current;
    uint8_t m_previousMask = 0;
    std::unique_ptr<PointerSource> m_source;
    QString m_outputDir;
    TrackFormat m_outputFormat = TrackFormat::Binary;
    int64_t m_recordingStartTime = 0;
    int64_t m_recordingOrigin = 0;
    std::map<int, std::unique_ptr<Track>> m_tracks;
    QMap<int, TrackPoint> m_lastPoints;
    QString m_lastError;
    QString m_lastSavedPath;
    QMap<int, QString> m_savedTrackPaths;
};

} // namespace MouseTrack
