/*
 * Applies the timeline's edit rules to three tracks, video, zoom and camera. Elements store model
 * times, while the screen works in timeline (preview) times; a stretch of timeline times the
 * element's speed gives its length in model time. Each request looks up its track, checks the edit
 * completely, and only then writes, so false means nothing changed. Edits that alter the length of
 * a clip on a ripple track are passed on to the visible zoom and camera tracks inside the same
 * undo macro. Layout changes from all tracks are gathered into one queued layoutChanged.
 */
#include "TimelineEditor.h"

#include "TimelineRules.h"
#include "TimelineTrack.h"
#include "project/ClipListModel.h"
#include "undo/UndoManager.h"

#include <QDateTime>
#include <QDebug>
#include <QRandomGenerator>
#include <cmath>

using TimelineRules::kMinDurationMs;

// These ids are matched exactly by track() and also begin the element ids made by
// generateElementId().
const QString TimelineEditor::kVideo = QStringLiteral("video");
const QString TimelineEditor::kZoom = QStringLiteral("zoom");
const QString TimelineEditor::kCamera = QStringLiteral("camera");

namespace {
// Opens a macro for the length of a scope, so every return path closes it.
class MacroScope
{
public:
    MacroScope(UndoManager *manager, const QString &text) : m_manager(manager)
    {
        // Without a manager the edit itself still runs, just with no macro around it.
        if (m_manager)
            m_manager->beginMacro(text);
    }
    ~MacroScope()
    {
        if (m_manager)
            m_manager->endMacro();
    }
    // A copy would end the same macro a second time.
    MacroScope(const MacroScope &) = delete;
    MacroScope &operator=(const MacroScope &) = delete;

private:
    UndoManager *m_manager;
};
} // namespace

TimelineEditor::TimelineEditor(QObject *parent) : TimelineEditor(UndoManager::instance(), parent) {}

TimelineEditor::TimelineEditor(UndoManager *manager, QObject *parent)
    : QObject(parent),
      m_manager(manager),
      m_video(new TimelineTrack(kVideo, true, manager, this)),
      m_zoom(new TimelineTrack(kZoom, false, manager, this)),
      m_camera(new TimelineTrack(kCamera, false, manager, this))
{
    for (TimelineTrack *track : { m_video, m_zoom, m_camera }) {
        // Tracks report each change on their own; scheduleLayoutSignal() merges them, whereas
        // removals are relayed at once with the track's id.
        connect(track, &TimelineTrack::layoutChanged, this, &TimelineEditor::scheduleLayoutSignal);
        connect(track, &TimelineTrack::rowRemoved, this,
                [this, track](int row) { emit itemRemoved(track->trackId(), row); });
    }
}

TimelineEditor::~TimelineEditor() = default;

void TimelineEditor::setTotalDuration(qlonglong duration)
{
    if (m_totalDuration == duration)
        return;
    m_totalDuration = duration;
    emit totalDurationChanged();
    // The total limits clips and stands in for the preview length of an empty video track, so the
    // layout depends on it.
    scheduleLayoutSignal();
}

void TimelineEditor::setDebug(bool debug)
{
    if (m_debug == debug)
        return;
    m_debug = debug;
    for (TimelineTrack *lane : { m_video, m_zoom, m_camera })
        lane->setDebug(debug);
    emit debugChanged();
}

void TimelineEditor::snapshot(const TimelineTrack *lane, const char *action) const
{
    lane->logSnapshot(QString::fromLatin1(action));
}

// Length of the timeline as shown. A single clip of 10000 ms at speed 2 ends at 5000 here,
// although m_totalDuration is still 10000.
qlonglong TimelineEditor::previewTotalDuration() const
{
    return m_video->count() == 0 ? m_totalDuration : m_video->previewEnd();
}

// However many changes happen before the event loop runs again, listeners get one layoutChanged.
void TimelineEditor::scheduleLayoutSignal()
{
    if (m_layoutSignalPending)
        return;
    m_layoutSignalPending = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before the emit, so a change made by a listener schedules a new signal instead
        // of being lost. The revision is raised first too, so listeners read the new number.
        m_layoutSignalPending = false;
        ++m_revision;
        emit layoutChanged();
    }, Qt::QueuedConnection);
}

TimelineTrack *TimelineEditor::track(const QString &trackId) const
{
    if (trackId == kVideo)
        return m_video;
    if (trackId == kZoom)
        return m_zoom;
    if (trackId == kCamera)
        return m_camera;
    return nullptr;
}

// Tracks that move along with the video. A hidden track is left out, so video edits do not shift
// its elements.
QList<TimelineTrack *> TimelineEditor::followers() const
{
    QList<TimelineTrack *> result;
    if (m_zoomVisible)
        result.append(m_zoom);
    if (m_cameraVisible)
        result.append(m_camera);
    return result;
}

void TimelineEditor::setTrackModel(const QString &trackId, QObject *model)
{
    // An object of another type becomes null in the cast; validRow() refuses edits on a track that
    // has no model.
    if (TimelineTrack *lane = track(trackId))
        lane->setModel(qobject_cast<ClipListModel *>(model));
}

// Fills an empty video track with one clip over the whole recording at normal speed. Once a clip
// exists, further calls change nothing. The row goes straight into the model, not through the
// track's insertRow() as later edits do.
bool TimelineEditor::initVideoTrack()
{
    ClipListModel *model = m_video->model();
    qInfo() << "VideoTrack initTrack count:" << m_video->count();
    if (!model || m_video->count() > 0 || m_totalDuration <= 0)
        return false;
    const QString id = generateElementId(kVideo);
    model->insert(0, { { QStringLiteral("elementId"), id },
                       { QStringLiteral("startTime"), 0 },
                       { QStringLiteral("endTime"), m_totalDuration },
                       { QStringLiteral("speed"), 1.0 } });
    qInfo() << "VideoTrack initTrack add elementId:" << id;
    return true;
}

int TimelineEditor::count(const QString &trackId) const
{
    const TimelineTrack *lane = track(trackId);
    return lane ? lane->count() : 0;
}

qlonglong TimelineEditor::previewStartAt(const QString &trackId, int row) const
{
    const TimelineTrack *lane = track(trackId);
    return lane ? lane->previewStartAt(row) : 0;
}

qlonglong TimelineEditor::previewEndAt(const QString &trackId, int row) const
{
    const TimelineTrack *lane = track(trackId);
    return lane ? lane->previewEndAt(row) : 0;
}

// With ends at 1000, 3000 and 5000, time 1000 gives row 0, 1001 gives row 1, and 6000 gives 3,
// which is the row count and not a valid row. A time in a gap gives the element after the gap, so
// callers must compare its start as well.
int TimelineEditor::rowAtTime(const QString &trackId, qlonglong timelineTime) const
{
    const TimelineTrack *lane = track(trackId);
    if (!lane)
        return -1;
    // Rows are ordered on the timeline: the first whose end lies at or after the time.
    int low = 0;
    int high = lane->count();
    while (low < high) {
        const int mid = (low + high) / 2;
        if (lane->previewEndAt(mid) < timelineTime)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// Accepts a null track, so the result of track() can be passed in unchecked.
bool TimelineEditor::validRow(const TimelineTrack *lane, int row) const
{
    return lane && lane->model() && row >= 0 && row < lane->count();
}

// True means the range, in model time, is not allowed for this row. Only the direct neighbours are
// compared, which is enough because rows are kept in time order. Touching is allowed: a start of
// 1000 fits a previous end of 1000. An unknown track or a negative row yields false, so callers
// validate the row first.
bool TimelineEditor::checkOverlap(const QString &trackId, int excludeIndex, qlonglong startTime,
                                  qlonglong endTime) const
{
    const TimelineTrack *lane = track(trackId);
    if (!lane || excludeIndex < 0)
        return false;
    const QString why = QStringLiteral("[BaseTrack] [%1] checkOverlap row %2 [%3, %4]:")
                            .arg(trackId).arg(excludeIndex).arg(startTime).arg(endTime);
    if (startTime < 0) {
        qDebug().noquote() << why << "starts before 0";
        return true;
    }
    // Elements of a movable track may reach to the end of the shown timeline. On other tracks
    // model times are bounded by the recording, whatever the clip speeds.
    const qint64 limit = lane->canMove() ? previewTotalDuration() : m_totalDuration;
    if (endTime > limit) {
        qDebug().noquote() << why << "ends after" << limit;
        return true;
    }
    if (excludeIndex > 0 && startTime < lane->endAt(excludeIndex - 1)) {
        qDebug().noquote() << why << "meets the previous element ending at" << lane->endAt(excludeIndex - 1);
        return true;
    }
    if (excludeIndex + 1 < lane->count() && endTime > lane->startAt(excludeIndex + 1)) {
        qDebug().noquote() << why << "meets the next element starting at" << lane->startAt(excludeIndex + 1);
        return true;
    }
    return false;
}

// Judges a gesture in progress without changing anything. newStart and newEnd are timeline
// positions, and so are the returned limits. A mode other than "move" and "resizeLeft" is handled
// as a resize on the right.
QVariantMap TimelineEditor::proposal(const QString &trackId, int row, double newStart, double newEnd,
                                     const QString &mode) const
{
    const TimelineTrack *lane = track(trackId);
    if (!validRow(lane, row))
        return { { "refused", true }, { "limitStart", QVariant() }, { "limitEnd", QVariant() } };
    const double speed = lane->speedAt(row);
    const qint64 start = lane->startAt(row);
    const qint64 end = lane->endAt(row);
    const qint64 previewStart = lane->previewStartAt(row);
    const qint64 previewEnd = lane->previewEndAt(row);
    // Take a clip with model range 2000 to 6000 at speed 2, drawn at 1000 to 3000. Resizing its
    // left edge to 1500 leaves 1500 ms on the timeline, 3000 in the model, so the model start
    // becomes 3000.
    const double modelLength = (newEnd - newStart) * speed;
    double modelStart = start;
    double modelEnd = end;
    if (mode == QLatin1String("move")) {
        // A move keeps the distance between the element's model start and its timeline start.
        modelStart = newStart + double(start - previewStart);
        modelEnd = modelStart + modelLength;
    } else if (mode == QLatin1String("resizeLeft")) {
        modelStart = end - modelLength;
    } else {
        modelEnd = start + modelLength;
    }
    const bool refused = checkOverlap(trackId, row, std::llround(modelStart), std::llround(modelEnd));
    const bool last = row == lane->count() - 1;
    const qint64 leftEnd = row > 0 ? lane->endAt(row - 1) : 0;
    // A limit the gesture does not have stays null.
    QVariant limitStart;
    QVariant limitEnd;
    if (mode == QLatin1String("move")) {
        limitStart = row > 0 ? double(lane->previewEndAt(row - 1)) : -double(start - previewStart) / speed;
        limitEnd = last ? double(previewTotalDuration()) : double(lane->previewStartAt(row + 1));
    } else if (mode == QLatin1String("resizeLeft")) {
        // The clip can grow left by the free model time before it. In the example above, with a
        // neighbour ending at 1000, the limit is 3000 - 5000 / 2 = 500.
        limitStart = previewEnd - double(end - leftEnd) / speed;
    } else if (last) {
        // With a total of 10000, that same clip as the last one on a track that cannot move may
        // reach 1000 + 8000 / 2 = 5000.
        limitEnd = lane->canMove() ? double(previewTotalDuration())
                                   : previewStart + double(m_totalDuration - start) / speed;
    } else {
        limitEnd = previewStart + double(lane->startAt(row + 1) - start) / speed;
    }
    return { { "refused", refused }, { "limitStart", limitStart }, { "limitEnd", limitEnd } };
}

// Lengths are in model time. A range that is empty or reversed is refused before anything else.
bool TimelineEditor::lengthAllowed(const TimelineTrack *lane, qint64 oldLength, qint64 newLength,
                                   double speed) const
{
    if (newLength <= 0)
        return false;
    // Lengthening is never refused for length, so an element left short by a cut can grow again.
    if (newLength >= oldLength)
        return true;
    // On a ripple track the minimum takes the speed into account; elsewhere the model length alone
    // decides.
    return lane->isRippleMode() ? TimelineRules::clipLongEnough(newLength, speed) : newLength >= kMinDurationMs;
}

// On a movable track the timeline position is used directly as the new model start, and the length
// is kept. Since an overlap with either neighbour is refused, an element cannot jump over another
// and the row order holds.
bool TimelineEditor::requestMove(const QString &trackId, int row, qlonglong newPreviewStart)
{
    TimelineTrack *lane = track(trackId);
    if (!validRow(lane, row) || !lane->canMove())
        return false;
    const qint64 start = lane->startAt(row);
    const qint64 end = lane->endAt(row);
    if (newPreviewStart == start || checkOverlap(trackId, row, newPreviewStart, newPreviewStart + end - start))
        return false;
    ClipListModel *model = lane->model();
    model->setProperty(row, QStringLiteral("startTime"), newPreviewStart);
    model->setProperty(row, QStringLiteral("endTime"), newPreviewStart + end - start);
    // The model was written directly, so the move is reported to the undo manager here. Old and
    // new start suffice because the length is unchanged.
    if (m_manager)
        m_manager->pushTrackElementMove(trackId, lane->idAt(row), start, newPreviewStart);
    snapshot(lane, "After Move");
    return true;
}

// Common end of both trims; newStart and newEnd are model times. All checks come before the macro
// opens, so a refused trim leaves no empty macro behind.
bool TimelineEditor::trim(TimelineTrack *lane, int row, qint64 newStart, qint64 newEnd, const char *macro)
{
    const qint64 start = lane->startAt(row);
    const qint64 end = lane->endAt(row);
    const double speed = lane->speedAt(row);
    if ((newStart == start && newEnd == end) || !lengthAllowed(lane, end - start, newEnd - newStart, speed)
        || checkOverlap(lane->trackId(), row, newStart, newEnd)) {
        return false;
    }
    const char *action = newStart != start ? "After ResizeLeft" : "After ResizeRight";
    if (!lane->isRippleMode()) {
        lane->writeRange(row, newStart, newEnd);
        snapshot(lane, action);
        return true;
    }
    // Both positions must be read before writeRange(), which changes where the clip ends on the
    // timeline.
    const qint64 oldPreviewStart = lane->previewStartAt(row);
    const qint64 oldPreviewEnd = lane->previewEndAt(row);
    MacroScope scope(m_manager, QString::fromLatin1(macro));
    lane->writeRange(row, newStart, newEnd);
    snapshot(lane, action);
    // The change of the clip's length on the timeline: negative when it got shorter, for example
    // 3000 - 4000 = -1000.
    const qint64 crop = (lane->previewEndAt(row) - oldPreviewStart) - (oldPreviewEnd - oldPreviewStart);
    // After rounding, a small model change on a fast clip may not show on the timeline, and then
    // the other tracks have nothing to follow.
    if (crop == 0)
        return true;
    if (newStart != start) {
        // The clip stays attached on the left: its start on the timeline is the pivot.
        propagateRipple(crop < 0 ? oldPreviewStart : oldPreviewStart - crop, crop, true);
    } else {
        // The pivot is the smaller of the old and new end. A clip ending at 5000 gives pivot 4000
        // when cut by 1000, and 5000 when extended by 1000.
        propagateRipple(qMin(oldPreviewEnd, oldPreviewEnd + crop), crop, false);
    }
    return true;
}

bool TimelineEditor::requestTrimLeft(const QString &trackId, int row, qlonglong delta)
{
    TimelineTrack *lane = track(trackId);
    if (!validRow(lane, row))
        return false;
    // `delta` is in timeline time and positive when shortening. At speed 2, a delta of 500 moves
    // the model start 1000 later. Dragging past the beginning stops at 0.
    const qint64 newStart = qMax<qint64>(0, lane->startAt(row) + std::llround(double(delta) * lane->speedAt(row)));
    return trim(lane, row, newStart, lane->endAt(row), "cropLeftMacro");
}

bool TimelineEditor::requestTrimRight(const QString &trackId, int row, qlonglong delta)
{
    TimelineTrack *lane = track(trackId);
    if (!validRow(lane, row))
        return false;
    // A positive delta shortens here too, hence the minus. A delta large enough to clamp the end
    // to 0 leaves no length, and trim() refuses it.
    const qint64 newEnd = qMax<qint64>(0, lane->endAt(row) - std::llround(double(delta) * lane->speedAt(row)));
    return trim(lane, row, lane->startAt(row), newEnd, "cropRightMacro");
}

// cropTime is the change in timeline length, negative when time was taken out. Callers hold a
// MacroScope, so what the followers record falls into the same macro as the clip's edit. The
// signal goes out before the followers are adjusted.
void TimelineEditor::propagateRipple(qint64 previewTime, qint64 cropTime, bool isCropLeft)
{
    qDebug() << "[TimelinePanel] onRippleCropChanged: previewTime=" << previewTime << "cropTime=" << cropTime
             << "isCropLeft=" << isCropLeft;
    qDebug() << "[TimelinePanel] zoomTrack.visible=" << m_zoomVisible << "cameraTrack.visible=" << m_cameraVisible;
    emit rippleCropChanged(previewTime, cropTime, isCropLeft);
    for (TimelineTrack *lane : followers()) {
        qDebug().noquote() << QStringLiteral("[TimelinePanel] Calling %1Track.applyExternalRippleCrop").arg(lane->trackId());
        lane->applyExternalRippleCrop(previewTime, cropTime, isCropLeft);
    }
}

bool TimelineEditor::requestCut(const QString &trackId, int row, qlonglong timelineTime)
{
    TimelineTrack *lane = track(trackId);
    if (!validRow(lane, row))
        return false;
    const double offset = double(timelineTime - lane->previewStartAt(row));
    qDebug() << "[BaseTrack] Cut requested at preview time:" << timelineTime << "index:" << row;
    // For a clip starting at 2000 in the model and at 1000 on the timeline, at speed 2, a cut at
    // 1500 lands on 2000 + 500 * 2 = 3000.
    return cutItemAt(trackId, row, std::llround(lane->startAt(row) + offset * lane->speedAt(row)));
}

bool TimelineEditor::cutItemAt(const QString &trackId, int row, qlonglong cutModelTime)
{
    TimelineTrack *lane = track(trackId);
    if (!validRow(lane, row))
        return false;
    const qint64 start = lane->startAt(row);
    const qint64 end = lane->endAt(row);
    // Both parts must be longer than the minimum in model time; a part of exactly kMinDurationMs
    // is refused.
    if (!(start + kMinDurationMs < cutModelTime && cutModelTime < end - kMinDurationMs))
        return false;
    MacroScope scope(m_manager, QStringLiteral("cutItemMacro"));
    // Taken as a copy before the row is shortened, so the right part inherits the remaining
    // properties, such as the speed. No ripple follows, because the two parts together cover the
    // same range at the same speed.
    QVariantMap right = lane->rowData(row);
    lane->writeRange(row, start, cutModelTime);
    // The right part needs its own id, since undo entries name elements by id.
    right.insert(QStringLiteral("elementId"), generateElementId(trackId));
    right.insert(QStringLiteral("startTime"), cutModelTime);
    right.insert(QStringLiteral("endTime"), end);
    lane->insertRow(row + 1, right);
    snapshot(lane, "After Cut");
    return true;
}

bool TimelineEditor::requestRemove(const QString &trackId, int row)
{
    TimelineTrack *lane = track(trackId);
    if (!validRow(lane, row))
        return false;
    // A ripple track that has clips keeps at least one.
    if (lane->isRippleMode() && lane->count() <= 1) {
        qWarning() << "[BaseTrack] Cannot delete the last video track item";
        return false;
    }
    if (!lane->isRippleMode()) {
        lane->removeRow(row);
        snapshot(lane, "After RemoveItem");
        return true;
    }
    // The gap's bounds have to be read while the row still exists. Removing a clip drawn at 1000
    // to 3000 sends the followers pivot 1000 and a crop of -2000.
    const qint64 p0 = lane->previewStartAt(row);
    const qint64 p1 = lane->previewEndAt(row);
    MacroScope scope(m_manager, QStringLiteral("rippleRemoveItem"));
    lane->removeRow(row);
    snapshot(lane, "After RemoveItem");
    if (p1 > p0)
        propagateRipple(p0, -(p1 - p0), true);
    return true;
}

// Adds an element to a track without ripple; an element that would overlap is refused, not
// shortened to fit.
bool TimelineEditor::requestAdd(const QString &trackId, qlonglong startTime, qlonglong duration)
{
    TimelineTrack *lane = track(trackId);
    if (!lane || !lane->model() || lane->isRippleMode())
        return false;
    // A negative start is moved to 0 with the duration kept: -200 with 1000 gives 0 to 1000. The
    // end is cut at the total duration, and what remains must still reach the minimum.
    const qint64 start = qMax<qint64>(0, startTime);
    const qint64 end = qMin<qint64>(start + duration, m_totalDuration);
    if (end - start < kMinDurationMs)
        return false;
    int insertIndex = 0;
    // Finds the place that keeps rows ordered by start, which rowAtTime() and checkOverlap() rely
    // on. Checking the two neighbours of that place is then enough.
    while (insertIndex < lane->count() && lane->startAt(insertIndex) <= start)
        ++insertIndex;
    if ((insertIndex > 0 && lane->endAt(insertIndex - 1) > start)
        || (insertIndex < lane->count() && lane->startAt(insertIndex) < end)) {
        return false;
    }
    QVariantMap element { { QStringLiteral("elementId"), generateElementId(trackId) },
                          { QStringLiteral("startTime"), start },
                          { QStringLiteral("endTime"), end } };
    if (trackId == kZoom)
        element.insert(QStringLiteral("zooms"), 2.0);
    lane->insertRow(insertIndex, element);
    snapshot(lane, "After AddItem");
    return true;
}

// Expects a valid row and an already checked speed, and an open macro around it.
bool TimelineEditor::changeSpeed(int row, double speed)
{
    const double oldSpeed = m_video->speedAt(row);
    if (qFuzzyCompare(oldSpeed, speed))
        return false;
    // The old range is read before the write and the new end after it. A clip drawn at 1000 to
    // 5000 going from speed 1 to 2 sends 1000, 5000 and 3000 to the followers.
    const qint64 ps = m_video->previewStartAt(row);
    const qint64 pe = m_video->previewEndAt(row);
    m_video->model()->setProperty(row, QStringLiteral("speed"), speed);
    if (m_manager)
        m_manager->pushTrackElementProperty(kVideo, m_video->idAt(row), QStringLiteral("speed"), oldSpeed, speed);
    qDebug() << "[TimelinePanel] setVideoTrackItemSpeed: previewStartTime=" << ps << "previewEndTime=" << pe
             << "oldSpeed=" << oldSpeed << "newSpeed=" << speed;
    propagateSpeed(ps, pe, m_video->previewEndAt(row));
    return true;
}

void TimelineEditor::propagateSpeed(qint64 ps, qint64 pe, qint64 newPe)
{
    for (TimelineTrack *lane : followers())
        lane->applyExternalSpeed(ps, pe, newPe);
}

bool TimelineEditor::requestSpeed(int row, double speed)
{
    // The speed test is written as a negation so that NaN is refused as well. An unchanged speed
    // is caught here, before a macro is opened for nothing. The length check stops a high speed
    // from making the clip too short.
    if (!validRow(m_video, row) || !(speed > 0) || !std::isfinite(speed)
        || qFuzzyCompare(m_video->speedAt(row), speed)
        || !TimelineRules::clipLongEnough(m_video->endAt(row) - m_video->startAt(row), speed)) {
        return false;
    }
    MacroScope scope(m_manager, QStringLiteral("Set Track Item Speed"));
    return changeSpeed(row, speed);
}

// Sets one property on every row of a track as a single undo macro. Rows that already have the
// value are skipped; if none is left, the result is false.
bool TimelineEditor::requestAllProperty(const QString &trackId, const QString &propertyName, const QVariant &value)
{
    TimelineTrack *lane = track(trackId);
    if (!lane || !lane->model())
        return false;
    const bool speed = lane == m_video && propertyName == QLatin1String("speed");
    QList<int> changing;
    for (int row = 0; row < lane->count(); ++row) {
        if (lane->rowData(row).value(propertyName) != value)
            changing.append(row);
    }
    if (changing.isEmpty())
        return false;
    // Speed is all or nothing: one clip that would become too short refuses the change for all of
    // them, before the first write.
    if (speed) {
        const double newSpeed = value.toDouble();
        if (!(newSpeed > 0) || !std::isfinite(newSpeed))
            return false;
        for (int row : changing) {
            if (!TimelineRules::clipLongEnough(lane->endAt(row) - lane->startAt(row), newSpeed))
                return false;
        }
    }
    MacroScope scope(m_manager, QStringLiteral("setAllItemPropertyMacro"));
    // With clips drawn at 0 to 4000 and 4000 to 6000 going from speed 1 to 2, the followers first
    // get 4000, 6000, 5000 and then 0, 4000, 2000.
    if (speed) {
        // From the last clip back: a clip's change moves only what lies after its start, so
        // the ranges of the clips before it are still as they were.
        for (int i = changing.size() - 1; i >= 0; --i)
            changeSpeed(changing.at(i), value.toDouble());
        return true;
    }
    for (int row : changing) {
        // The old value must be fetched before the write, as undo needs it.
        const QVariant old = lane->rowData(row).value(propertyName);
        lane->model()->setProperty(row, propertyName, value);
        if (m_manager)
            m_manager->pushTrackElementProperty(trackId, lane->idAt(row), propertyName, old, value);
    }
    return true;
}

// The random part, 0 to 9999, tells apart ids made within the same millisecond, though it does not
// guarantee that they differ.
QString TimelineEditor::generateElementId(const QString &trackId) const
{
    return QStringLiteral("%1_%2_%3")
        .arg(trackId)
        .arg(QDateTime::currentMSecsSinceEpoch())
        .arg(QRandomGenerator::global()->bounded(10000));
}

// A diagnostic that changes nothing: it logs each pair of neighbouring rows whose model times
// overlap and returns the findings as text. Empty means none were found; ranges that merely touch
// are not reported.
QString TimelineEditor::checkAllOverlaps(const QString &trackId) const
{
    const TimelineTrack *lane = track(trackId);
    if (!lane || lane->count() < 2)
        return {};
    QStringList findings;
    for (int row = 0; row + 1 < lane->count(); ++row) {
        if (lane->endAt(row) > lane->startAt(row + 1)) {
            findings.append(QStringLiteral("Model overlap: [%1] rows %2 and %3: end %4 > start %5")
                                .arg(trackId).arg(row).arg(row + 1).arg(lane->endAt(row)).arg(lane->startAt(row + 1)));
        }
    }
    if (findings.isEmpty())
        return {};
    for (const QString &finding : findings)
        qWarning().noquote() << finding;
    return QStringLiteral("Track: ") + trackId + QLatin1Char('\n') + findings.join(QLatin1Char('\n'));
}
