/*
 * Opens a zoom event in the recording's metadata on a mouse press and closes it when the presses
 * cease or the recording ends. Presses arrive as state changes of the owned mouse tracker, and a
 * single-shot timer, restarted by each accepted press, decides when they have ceased. Nothing is
 * written without both the metadata and the timestamp callback, so these are set before presses
 * count. initialize() has to run first, as the other calls do little without the tracker and timer
 * it makes.
 */
#include "recording/ZoomEventTracker.h"

#include "mousetrack/MouseTrackTypes.h"
#include "mousetrack/MouseTracker.h"
#include "project/RecordMetadata.h"

#include <QDebug>
#include <QTimer>

namespace {
constexpr double kClickZoom = 2.0;
}

ZoomEventTracker::ZoomEventTracker(QObject *parent)
    : QObject(parent)
{
}

ZoomEventTracker::~ZoomEventTracker()
{
    if (m_mouseTracker)
        m_mouseTracker->stopTracking();
    if (m_inactivityTimer)
        m_inactivityTimer->stop();
    m_timestampCallback = nullptr;
    // Deleting the tracker here also takes it off this object's child list, so QObject does not
    // delete it again; the timer is left to QObject.
    delete m_mouseTracker;
}

void ZoomEventTracker::initialize()
{
    // A repeated call starts afresh: deleting the old tracker and timer also drops their
    // connections, so one press is not handled twice.
    delete m_mouseTracker;
    m_mouseTracker = new MouseTrack::MouseTracker(this);
    delete m_inactivityTimer;
    m_inactivityTimer = new QTimer(this);
    m_inactivityTimer->setInterval(ZOOM_INACTIVITY_MS);
    m_inactivityTimer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the event must last the full 3000 ms after a press.
    m_inactivityTimer->setTimerType(Qt::PreciseTimer);
    connect(m_inactivityTimer, &QTimer::timeout, this, &ZoomEventTracker::onZoomInactivityTimeout);
    connect(m_mouseTracker, &MouseTrack::MouseTracker::mouseStateChanged, this,
            &ZoomEventTracker::onMouseStateChanged);
    qDebug() << "[ZoomTracker] 初始化完成";
}

void ZoomEventTracker::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
}

void ZoomEventTracker::onMouseStateChanged(MouseTrack::MouseState state)
{
    // Only the button going down counts; moves and releases neither open an event nor prolong one.
    if (!m_enabled || !m_metadata || !m_timestampCallback || state.event != MouseTrack::Down)
        return;
    qDebug() << "[ZoomTracker] 捕获点击 event=ButtonDown" << "stateTs=" << state.timestamp
             << "screenIndex=" << state.screenIndex;
    if (!m_zoomActive) {
        const qint64 t = m_timestampCallback();
        // The metadata may decline when an event already covers t; the zoom counts as open anyway.
        m_metadata->beginZoomEvent(t, kClickZoom);
        m_zoomActive = true;
        qDebug() << "[ZoomTracker] 缩放开始(点击放大) ts=" << t;
    }
    // Restarting pushes the end back: presses at 1000 and 2500 ms give one event from 1000 to
    // about 5500 ms, if no pause comes between.
    if (m_inactivityTimer)
        m_inactivityTimer->start();
}

void ZoomEventTracker::onZoomInactivityTimeout()
{
    if (!m_enabled || !m_zoomActive || !m_metadata || !m_timestampCallback)
        return;
    const qint64 t = m_timestampCallback();
    m_metadata->endZoomEvent(t);
    m_zoomActive = false;
    qDebug() << "[ZoomTracker] 缩放结束(3秒无移动) ts=" << t;
}

// Closes an open event at the current time instead of waiting for the timer. It has to run before
// stopRecording(), which clears the metadata and the callback needed here. Unlike the timeout it
// does not look at m_enabled, so an event opened before tracking was disabled is still closed.
void ZoomEventTracker::endActiveZoomEvent()
{
    if (m_inactivityTimer)
        m_inactivityTimer->stop();
    if (!m_zoomActive || !m_metadata || !m_timestampCallback)
        return;
    const qint64 t = m_timestampCallback();
    m_metadata->endZoomEvent(t);
    m_zoomActive = false;
    qDebug() << "[ZoomTracker] 录制停止结束缩放 ts=" << t;
}

// Forgets an open event without writing an end to the metadata; endActiveZoomEvent() is the call
// that writes one.
void ZoomEventTracker::resetZoomState()
{
    m_zoomActive = false;
    if (m_inactivityTimer)
        m_inactivityTimer->stop();
}

void ZoomEventTracker::startTracking()
{
    if (m_mouseTracker)
        m_mouseTracker->startTracking();
}

void ZoomEventTracker::stopTracking()
{
    if (m_mouseTracker)
        m_mouseTracker->stopTracking();
    if (m_inactivityTimer)
        m_inactivityTimer->stop();
}

bool ZoomEventTracker::startRecording(QString outputFolder)
{
    return m_mouseTracker && m_mouseTracker->startRecording(outputFolder);
}

void ZoomEventTracker::stopRecording()
{
    if (m_mouseTracker)
        m_mouseTracker->stopRecording();
    // Both are dropped after the tracker has stopped, so a later press is ignored until they are
    // set again for the next recording.
    m_metadata = nullptr;
    m_timestampCallback = nullptr;
}

void ZoomEventTracker::pauseRecording()
{
    if (m_mouseTracker)
        m_mouseTracker->pauseRecording();
    // An open zoom event stays open over the pause.
    if (m_inactivityTimer && m_inactivityTimer->isActive())
        m_inactivityTimer->stop();
}

void ZoomEventTracker::resumeRecording()
{
    // The inactivity timer is left stopped: the next press or the stop closes the event.
    if (m_mouseTracker)
        m_mouseTracker->resumeRecording();
}

QMap<int, QString> ZoomEventTracker::savedTrackPaths() const
{
    return m_mouseTracker ? m_mouseTracker->savedTrackPaths() : QMap<int, QString>();
}
