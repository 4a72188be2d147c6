/*
 * Samples the pointer on a timer, maps it to a screen, announces changes and, during a recording,
 * stores points in one track per screen. A tick runs sampleMouseState, then publishAndRecord for
 * every button change and once for the end state, which calls recordPoint. The state goes Idle,
 * Tracking, Recording; startRecording can skip Tracking, stopRecording falls back to it and
 * stopTracking ends in Idle. One mutex guards state, screens and pause data; signals are emitted
 * after it is released, so a slot can call back into the tracker. Point times come from a clock
 * that stands still during pauses.
 */
#include "mousetrack/MouseTracker.h"

#include "mousetrack/TrackFile.h"
#include "mousetrack/PointerSource.h"
#include "platform/Platform.h"
#include "platform/PlatformLoader.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace MouseTrack {

namespace {

// The clamp keeps the cast to int defined for products beyond its range; -2.5 gives -3.
int roundScaled(double value)
{
    const double rounded = std::round(value);  // half away from zero
    return int(qBound<double>(std::numeric_limits<int>::min(), rounded, std::numeric_limits<int>::max()));
}

QRect scaled(const QRect &rect, double ratio)
{
    return QRect(roundScaled(rect.x() * ratio), roundScaled(rect.y() * ratio), roundScaled(rect.width() * ratio),
                 roundScaled(rect.height() * ratio));
}

uint8_t eventFor(uint8_t bit, bool pressed)
{
    if (bit == Left || bit == Right || bit == Middle)
        return pressed ? Down : Up;
    return Move;  // X1 and X2 change "pressed" only
}

} // namespace

MouseTracker::MouseTracker(QObject *parent)
    : QObject(parent)
{
    // Queued connections look types up by name, and signatures may spell this one with or without
    // its namespace.
    qRegisterMetaType<MouseTrack::MouseState>("MouseState");
    qRegisterMetaType<MouseTrack::MouseState>("MouseTrack::MouseState");
    m_timer.setInterval(kSampleIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &MouseTracker::sampleMouseState);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::screenAdded, this, &MouseTracker::onScreensChanged);
        connect(app, &QGuiApplication::screenRemoved, this, &MouseTracker::onScreensChanged);
    }
}

MouseTracker::~MouseTracker()
{
    // Saves a recording that is still running.
    if (state() != Idle)
        stopTracking();
}

MouseTracker::State MouseTracker::state() const
{
    QMutexLocker locker(&m_mutex);
    return m_state;
}

QMap<int, QString> MouseTracker::savedTrackPaths() const
{
    QMutexLocker locker(&m_mutex);
    return m_savedTrackPaths;
}

// Creates the source on first need and keeps it until stopTracking, or a refused start from Idle,
// resets it. A failure leaves the tracker's state unchanged.
bool MouseTracker::openSource()
{
    if (m_source)
        return true;
    QString error;
    m_source = PlatformLoader::platform()->openPointerSource(&error);
    if (!m_source) {
        qWarning().noquote() << "[Mouse] 无法追踪鼠标:" << error;
        return false;
    }
    return true;
}

// Clearing m_current and the mask makes the next sample compare against a fresh default state, not
// the previous session's last one.
void MouseTracker::resetClock()
{
    m_clock.start();
    m_current = MouseState();
    m_previousMask = 0;
}

// Called with the lock held. Gives elapsed time with pauses cut out: a pause at 5000 and a resume
// at 8000 make m_accumulatedPause 3000, so the clock reads 5000 throughout the pause and 6000 at
// 9000 elapsed.
int64_t MouseTracker::clockTime() const
{
    if (m_state == Idle)
        return 0;
    return (m_paused ? m_pauseStart : m_clock.elapsed()) - m_accumulatedPause;
}

bool MouseTracker::startTracking()
{
    {
        QMutexLocker locker(&m_mutex);
        if (m_state != Idle) {
            qWarning() << "[Mouse] 已在追踪";
            return false;
        }
        // Opened before anything else changes, so a failure leaves the tracker Idle.
        if (!openSource())
            return false;
        detectScreens();
        resetClock();
        m_timer.start();
        m_state = Tracking;
        qDebug() << "[Mouse] 追踪已启动 屏幕:" << m_screens.size() << "间隔:" << kSampleIntervalMs << "ms";
    }
    emit trackingStarted();
    return true;
}

// Starts from Idle or from Tracking. The checks come before the recording fields are touched, so a
// refusal leaves a running tracker tracking.
bool MouseTracker::startRecording(const QString &outputDir)
{
    bool wasIdle = false;
    {
        QMutexLocker locker(&m_mutex);
        if (m_state == Recording) {
            qWarning() << "[Mouse] 已在录制";
            return false;
        }
        if (!QDir(outputDir).exists()) {
            qWarning().noquote() << "[Mouse] 输出目录不存在:" << outputDir;
            return false;
        }
        wasIdle = m_state == Idle;
        if (wasIdle && !openSource())
            return false;
        if (wasIdle || m_screens.isEmpty())
            detectScreens();
        if (wasIdle)
            resetClock();

        const PointerSample sample = m_source->poll();
        bool onScreen = false;
        for (const ScreenEntry &row : m_screens) {
            // The geometry has a native origin and a logical size, so only the size is multiplied
            // by the ratio.
            const QRect native(row.geometry.topLeft(), row.geometry.size() * row.devicePixelRatio);
            onScreen = onScreen || (sample.valid && native.contains(sample.nativePosition));
        }
        if (!onScreen) {
            qWarning() << "[Mouse] 无法获取有效鼠标坐标（未映射到任何屏幕），取消开始录制。pos:" << sample.nativePosition;
            // Only a source opened by this call is closed; a running tracker still needs its own.
            if (wasIdle)
                m_source.reset();
            return false;
        }
        m_outputDir = outputDir;
        m_outputFormat = TrackFormat::Binary;
        m_tracks.clear();
        m_lastPoints.clear();
        m_savedTrackPaths.clear();
        m_recordingStartTime = QDateTime::currentMSecsSinceEpoch();
        m_paused = false;
        m_accumulatedPause = 0;
        m_pauseStart = 0;
        m_state = Recording;  // the clock runs from here on
        // Must follow the change of m_state, since clockTime gives 0 in Idle. After 5000 ms of
        // tracking the origin is 5000, and a sample at 5200 is stored at t = 200.
        m_recordingOrigin = clockTime();
        for (const ScreenEntry &row : m_screens)
            openTrackForRow(row);
        if (wasIdle)
            m_timer.start();
        qDebug().noquote() << "[Mouse] 录制开始 屏幕:" << m_screens.size() << "输出:" << outputDir << "binary";
    }
    if (wasIdle)
        emit trackingStarted();
    emit recordingStarted();
    return true;
}

// Opens a track up front for a screen known at the start. The row's size is logical, so 1280 wide
// at ratio 1.5 is stored as 1920.
void MouseTracker::openTrackForRow(const ScreenEntry &row)
{
    auto track = std::make_unique<Track>();
    track->header.screenIndex = uint16_t(row.index);
    track->header.offsetX = row.geometry.x();
    track->header.offsetY = row.geometry.y();
    track->header.width = uint32_t(qMax(0, roundScaled(row.geometry.width() * row.devicePixelRatio)));
    track->header.height = uint32_t(qMax(0, roundScaled(row.geometry.height() * row.devicePixelRatio)));
    track->header.startTime = m_recordingStartTime;
    m_tracks[row.index] = std::move(track);
}

// Finds the screen's track, or makes one for a screen that has appeared since the recording began.
// The geometry comes from sampleMouseState already in physical pixels, so it isn't scaled again.
Track *MouseTracker::createTrack(int screenIndex, const QRect &geometry)
{
    auto found = m_tracks.find(screenIndex);
    if (found != m_tracks.end())
        return found->second.get();
    auto track = std::make_unique<Track>();
    track->header.screenIndex = uint16_t(screenIndex);
    track->header.offsetX = geometry.x();
    track->header.offsetY = geometry.y();
    track->header.width = uint32_t(qMax(0, geometry.width()));
    track->header.height = uint32_t(qMax(0, geometry.height()));
    track->header.startTime = m_recordingStartTime;
    Track *raw = track.get();
    m_tracks[screenIndex] = std::move(track);
    qDebug() << "[Mouse] 创建轨道 屏幕:" << screenIndex;
    return raw;
}

void MouseTracker::sampleMouseState()
{
    if (!m_source)
        return;
    const PointerSample sample = m_source->poll();

    MouseState base;
    base.cursorType = sample.cursorType;
    {
        QMutexLocker locker(&m_mutex);
        base.timestamp = clockTime();
        // Stands when no screen matches; screenIndex is then -1 and recordPoint skips the sample.
        base.globalPosition = sample.nativePosition;
        for (const ScreenEntry &row : m_screens) {
            const QRect native(row.geometry.topLeft(), row.geometry.size() * row.devicePixelRatio);
            if (!sample.valid || !native.contains(sample.nativePosition))
                continue;
            const QList<QScreen *> screens = QGuiApplication::screens();
            const double ratio = row.index < screens.size() ? screens.at(row.index)->devicePixelRatio() : 1.0;
            // Qt keeps a screen's native origin and divides its extent by the ratio.
            const QPointF logical = QPointF(row.geometry.topLeft())
                                    + QPointF(sample.nativePosition - row.geometry.topLeft()) / row.devicePixelRatio;
            // With an origin of (1920, 0) and both ratios 2, native (2920, 500) is logical (2420,
            // 250), which gives global (4840, 500) and (1000, 500) on the screen.
            base.screenIndex = row.index;
            base.globalPosition = QPoint(roundScaled(logical.x() * ratio), roundScaled(logical.y() * ratio));
            base.screenGeometry = scaled(row.geometry, ratio);
            base.screenPosition = QPoint(roundScaled((logical.x() - row.geometry.x()) * ratio),
                                         roundScaled((logical.y() - row.geometry.y()) * ratio));
            break;
        }
    }

    // Each press and release since the last tick becomes a state of its own, in order.
    uint8_t mask = m_previousMask;
    // A left click within one tick takes the mask from 0 to 1 and back: Down with pressed set,
    // then Up with it clear.
    for (const ButtonTransition &transition : sample.transitions) {
        mask = transition.pressed ? uint8_t(mask | transition.button) : uint8_t(mask & ~transition.button);
        MouseState state = base;
        state.event = eventFor(transition.button, transition.pressed);
        state.button = state.event == Move ? 0 : transition.button;
        state.pressed = mask != 0;
        publishAndRecord(state, mask);
    }
    // The tick's end state follows with the same timestamp. After the click above it brings no
    // change to announce, and recordPoint drops it because dt is 0.
    MouseState state = base;
    state.pressed = sample.buttons != 0;
    publishAndRecord(state, sample.buttons);
}

void MouseTracker::publishAndRecord(const MouseState &state, uint8_t mask)
{
    bool changed = false;
    {
        QMutexLocker locker(&m_mutex);
        changed = state.globalPosition != m_current.globalPosition || state.cursorType != m_current.cursorType
                  || state.event != Move || state.pressed != m_current.pressed;
        if (changed) {
            m_current = state;
            m_previousMask = mask;
        }
        // Runs for unchanged samples too: recordPoint thins them out by its own rule.
        recordPoint(state);
    }
    if (changed)
        emit mouseStateChanged(state);
}

// Called with the lock held.
void MouseTracker::recordPoint(const MouseState &state)
{
    if (m_state != Recording || m_paused || state.screenIndex < 0)
        return;
    TrackPoint point;
    point.t = qMax<int64_t>(0, state.timestamp - m_recordingOrigin);
    point.x = int16_t(state.screenPosition.x() & 0xffff);
    point.y = int16_t(state.screenPosition.y() & 0xffff);
    point.cursor = state.cursorType;
    point.event = state.event;
    point.button = state.button;
    point.flags = uint8_t((state.visible ? 1 : 0) | (state.pressed ? 2 : 0));
    Track *track = createTrack(state.screenIndex, state.screenGeometry);

    // A resting cursor keeps about one point every 100 ms instead of 125 a second.
    const auto last = m_lastPoints.constFind(state.screenIndex);
    // Only plain moves are thinned; a click, a new cursor shape or a visibility change is stored
    // at once.
    if (point.event == Move && last != m_lastPoints.constEnd() && last->cursor == point.cursor
        && (last->flags & 1) == (point.flags & 1)) {
        const int64_t dt = point.t - last->t;
        const double distance = std::hypot(double(point.x - last->x), double(point.y - last->y));
        // Both measures run from the last stored point, so a slow drift adds up until it counts.
        // After a point at 1000 ms, a 1 px move is dropped at 1040 but kept at 1100, and a 3 px
        // move at 1016 is kept.
        if (dt < 8 || (dt < 100 && distance < 2.0))
            return;
    }
    track->points.append(point);
    m_lastPoints.insert(state.screenIndex, point);
}

// Called with the lock held. The index is the place in QGuiApplication::screens(), by which
// sampleMouseState looks the screen up again and which goes into the track's file name.
void MouseTracker::detectScreens()
{
    m_screens.clear();
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        QScreen *screen = screens.at(i);
        m_screens.append(ScreenEntry{i, screen->geometry(), screen->name(), screen == QGuiApplication::primaryScreen(),
                                     screen->devicePixelRatio()});
    }
    qDebug() << "[Mouse] 检测屏幕" << m_screens.size() << "个";
}

// Open tracks stay as they are; a new screen gets its track with its first point.
void MouseTracker::onScreensChanged()
{
    {
        QMutexLocker locker(&m_mutex);
        detectScreens();
    }
    emit screensChanged();
}

void MouseTracker::endPause()
{
    m_paused = false;
    m_accumulatedPause = 0;
    m_pauseStart = 0;
}

// Ends the recording but leaves the timer and the source running. The lock is released before
// saveTracks, which takes it itself.
void MouseTracker::stopRecording()
{
    {
        QMutexLocker locker(&m_mutex);
        if (m_state != Recording)
            return;
        // The totals must be in the headers before the tracks are saved.
        for (auto &entry : m_tracks)
            entry.second->finalize();
    }
    const bool saved = saveTracks();
    {
        QMutexLocker locker(&m_mutex);
        m_tracks.clear();
        m_lastPoints.clear();
        m_outputDir.clear();
        // The tracker clock goes on without the recording's pauses.
        m_accumulatedPause = 0;
        m_paused = false;
        m_pauseStart = 0;
        m_state = Tracking;
        qDebug().noquote() << "[Mouse] 已停止录制 切换追踪 保存:" << (saved ? "成功" : "失败");
    }
    emit recordingStopped(saved);
}

void MouseTracker::stopTracking()
{
    bool wasRecording = false;
    bool saved = false;
    {
        QMutexLocker locker(&m_mutex);
        if (m_state == Idle)
            return;
        m_timer.stop();
        wasRecording = m_state == Recording;
        if (wasRecording)
            for (auto &entry : m_tracks)
                entry.second->finalize();
    }
    if (wasRecording)
        saved = saveTracks();
    {
        QMutexLocker locker(&m_mutex);
        m_tracks.clear();
        m_lastPoints.clear();
        endPause();
        m_state = Idle;
        m_source.reset();
        auto line = qDebug().noquote() << "[Mouse] 已停止 时长:" << m_clock.elapsed() << "ms";
        if (wasRecording)
            line << (saved ? "已保存" : "未保存");
    }
    emit trackingStopped();
    if (wasRecording)
        emit recordingStopped(saved);
}

// Forgets the previous recording's paths, then saves each track that has points. One visited
// screen out of two counts as full success; no points at all, or one failed file, gives false.
bool MouseTracker::saveTracks()
{
    QString outputDir;
    TrackFormat format;
    {
        QMutexLocker locker(&m_mutex);
        outputDir = m_outputDir;
        format = m_outputFormat;
        m_savedTrackPaths.clear();
    }
    if (outputDir.isEmpty()) {
        qWarning() << "[Mouse] 未指定输出目录";
        return false;
    }
    int attempted = 0, saved = 0;
    for (const auto &entry : m_tracks) {
        const Track &track = *entry.second;
        if (track.points.isEmpty())
            continue;
        ++attempted;
        QString error, path;
        if (saveTrack(track, QDir(outputDir).filePath(QStringLiteral("mouse_screen%1").arg(entry.first)), format, &error,
                      &path)) {
            ++saved;
            QMutexLocker locker(&m_mutex);
            m_savedTrackPaths.insert(entry.first, path);
            m_lastSavedPath = path;
            qDebug() << "[Mouse] 已保存 屏幕:" << entry.first << "点数:" << track.points.size();
        } else {
            m_lastError = error;
            qWarning().noquote() << "[Mouse] 保存失败 屏幕:" << entry.first << error;
        }
    }
    qDebug() << "[Mouse] 轨迹已保存" << saved << "/" << attempted << "屏";
    return attempted > 0 && saved == attempted;
}

// The timer keeps running, so mouseStateChanged is still emitted during a pause; clockTime stands
// still and recordPoint stores nothing.
void MouseTracker::pauseRecording()
{
    QMutexLocker locker(&m_mutex);
    if (m_state != Recording || m_paused)
        return;
    m_pauseStart = m_clock.elapsed();
    m_paused = true;
    qDebug() << "[Mouse] 录制已暂停";
}

void MouseTracker::resumeRecording()
{
    QMutexLocker locker(&m_mutex);
    if (m_state != Recording || !m_paused)
        return;
    m_accumulatedPause += m_clock.elapsed() - m_pauseStart;
    m_paused = false;
    qDebug() << "[Mouse] 录制已恢复 暂停累计:" << m_accumulatedPause << "ms";
}

} // namespace MouseTrack
