#pragma once

#include "mousetrack/MouseState.h"
#include "velrecorder_core_global.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class RecordMetadata;

namespace MouseTrack {
class MouseTracker;
}

// Turns mouse presses during a recording into zoom events of the project: the first press opens
// one at the current recording time, every press keeps it open, and ZOOM_INACTIVITY_MS without
// a press closes it. It also owns the mouse tracker whose tracks the recording writes.
class VELRECORDER_CORE_EXPORT ZoomEventTracker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)

public:
    static const int ZOOM_INACTIVITY_MS = 3000;

    explicit ZoomEventTracker(QObject *parent = nullptr);
    ~ZoomEventTracker() override;

    void initialize();
    void startTracking();
    void stopTracking();
    bool startRecording(QString outputFolder);
    void stopRecording();
    void pauseRecording();
    void resumeRecording();
    QMap<int, QString> savedTrackPaths() const;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    void setMetadata(RecordMetadata *metadata) { m_metadata = metadata; }
    void setTimestampCallback(std::function<qint64()> callback) { m_timestampCallback = std::move(callback); }
    void resetZoomState();
    void endActiveZoomEvent();
    bool isZoomActive() const { return m_zoomActive; }

    MouseTrack::MouseTracker *mouseTracker() const { return m_mouseTracker; }

signals:
    void enabledChanged();

private slots:
    void onZoomInactivityTimeout();
    void onMouseStateChanged(MouseTrack::MouseState state);

private:
    MouseTrack::MouseTracker *m_mouseTracker = nullptr;
    QTimer *m_inactivityTimer = nullptr;
    bool m_zoomActive = false;
    bool m_enabled = true;
    RecordMetadata *m_metadata = nullptr;
    std::function<qint64()> m_timestampCallback;
};
