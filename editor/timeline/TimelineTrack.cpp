/*
 * Presents the rows of one lane's clip model as timeline positions and carries out edits on them.
 * In ripple mode a position is the running sum of the played lengths before it; otherwise the
 * model times are the positions. Edits made through writeRange, removeRow and insertRow change the
 * model and then push a record to the undo manager. The manager's requests come back through the
 * onRequest slots, which write to the model directly and so push nothing new. The external ripple
 * and speed edits depend on rows being in ascending time order.
 */
#include "TimelineTrack.h"

#include "TimelineRules.h"
#include "project/ClipListModel.h"
#include "undo/UndoManager.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

namespace {
const QString kElementId = QStringLiteral("elementId");
const QString kStartTime = QStringLiteral("startTime");
const QString kEndTime = QStringLiteral("endTime");
const QString kSpeed = QStringLiteral("speed");
} // namespace

TimelineTrack::TimelineTrack(const QString &trackId, bool rippleMode, UndoManager *manager, QObject *parent)
    : QObject(parent), m_trackId(trackId), m_rippleMode(rippleMode), m_manager(manager)
{
    // Without a manager the track still edits its model, but nothing is recorded and no requests
    // arrive.
    if (!manager)
        return;
    // A manager's signals reach every track connected to it, so each slot first compares the track
    // id and ignores requests for other lanes.
    connect(manager, &UndoManager::requestMoveElement, this, &TimelineTrack::onRequestMove);
    connect(manager, &UndoManager::requestTrimElement, this, &TimelineTrack::onRequestTrim);
    connect(manager, &UndoManager::requestAddElement, this, &TimelineTrack::onRequestAdd);
    connect(manager, &UndoManager::requestRemoveElement, this, &TimelineTrack::onRequestRemove);
    connect(manager, &UndoManager::requestSetElementProperty, this, &TimelineTrack::onRequestSetProperty);
}

void TimelineTrack::setModel(ClipListModel *model)
{
    if (m_model == model)
        return;
    // The old model must stop invalidating this track once another one takes its place.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        // Role numbers are looked up by name once per model. A model without a speed role leaves
        // -1 here, which speedAt reads as normal speed.
        const QHash<int, QByteArray> roles = m_model->roleNames();
        m_startRole = roles.key(kStartTime.toUtf8(), -1);
        m_endRole = roles.key(kEndTime.toUtf8(), -1);
        m_speedRole = roles.key(kSpeed.toUtf8(), -1);
        connect(m_model, &QAbstractItemModel::dataChanged, this, &TimelineTrack::invalidate);
        connect(m_model, &QAbstractItemModel::rowsInserted, this, &TimelineTrack::invalidate);
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TimelineTrack::invalidate);
        connect(m_model, &QAbstractItemModel::rowsMoved, this, &TimelineTrack::invalidate);
        connect(m_model, &QAbstractItemModel::modelReset, this, &TimelineTrack::invalidate);
    }
    // Needed for a null model too, because the cached ends still describe the previous one.
    invalidate();
}

// Only marks the cache stale; the next position query rebuilds it. The flag is cleared before the
// signal so that a listener asking for positions right away gets new ones.
void TimelineTrack::invalidate()
{
    m_layoutValid = false;
    emit layoutChanged();
}

int TimelineTrack::count() const
{
    return m_model ? m_model->rowCount() : 0;
}

QVariantMap TimelineTrack::rowData(int row) const
{
    return m_model ? m_model->get(row) : QVariantMap();
}

QString TimelineTrack::idAt(int row) const
{
    return rowData(row).value(kElementId).toString();
}

qint64 TimelineTrack::startAt(int row) const
{
    return m_model ? m_model->data(m_model->index(row), m_startRole).toLongLong() : 0;
}

qint64 TimelineTrack::endAt(int row) const
{
    return m_model ? m_model->data(m_model->index(row), m_endRole).toLongLong() : 0;
}

double TimelineTrack::speedAt(int row) const
{
    if (!m_model || m_speedRole < 0)
        return 1.0;
    const double speed = m_model->data(m_model->index(row), m_speedRole).toDouble();
    // A missing, zero or negative speed counts as 1.0, so callers can divide by the result.
    return speed > 0 ? speed : 1.0;
}

int TimelineTrack::rowOf(const QString &elementId) const
{
    for (int row = 0; row < count(); ++row) {
        if (idAt(row) == elementId)
            return row;
    }
    return -1;
}

// Rebuilds the cached clip ends for ripple mode. Each length is cut to whole milliseconds before
// it is added, so three 1000 ms clips at speed 3 end at 333, 666 and 999, not 1000. Outside ripple
// mode the list stays empty, which is why the preview getters return the model times before
// indexing it.
void TimelineTrack::ensureLayout() const
{
    if (m_layoutValid)
        return;
    m_previewEnds.clear();
    if (m_rippleMode) {
        const int n = count();
        m_previewEnds.reserve(n);
        qint64 end = 0;
        for (int row = 0; row < n; ++row) {
            end += TimelineRules::timelineLength(endAt(row) - startAt(row), speedAt(row));
            m_previewEnds.append(end);
        }
    }
    m_layoutValid = true;
}

qint64 TimelineTrack::previewStartAt(int row) const
{
    if (row < 0 || row >= count())
        return 0;
    if (!m_rippleMode)
        return startAt(row);
    ensureLayout();
    // A clip starts where the one before it ends, so a ripple lane has no gaps whatever the model
    // start times are.
    return row == 0 ? 0 : m_previewEnds.at(row - 1);
}

qint64 TimelineTrack::previewEndAt(int row) const
{
    if (row < 0 || row >= count())
        return 0;
    if (!m_rippleMode)
        return endAt(row);
    ensureLayout();
    return m_previewEnds.at(row);
}

qint64 TimelineTrack::previewEnd() const
{
    const int n = count();
    return n == 0 ? 0 : previewEndAt(n - 1);
}

// Needs a model and a valid row. The old range is read before the writes because the undo record
// needs it, and an unchanged range returns early so that it leaves no empty record.
void TimelineTrack::writeRange(int row, qint64 start, qint64 end)
{
    const qint64 oldStart = startAt(row);
    const qint64 oldEnd = endAt(row);
    if (oldStart == start && oldEnd == end)
        return;
    m_model->setProperty(row, kStartTime, start);
    m_model->setProperty(row, kEndTime, end);
    if (m_manager)
        m_manager->pushTrackElementTrim(m_trackId, idAt(row), oldStart, oldEnd, start, end);
}

void TimelineTrack::removeRow(int row)
{
    // The whole row is copied before removal, since undo needs its data and index to put it back.
    const QVariantMap data = rowData(row);
    m_model->remove(row);
    if (m_manager)
        m_manager->pushRemoveTrackElement(m_trackId, data.value(kElementId).toString(), data, row);
    emit rowRemoved(row);
}

void TimelineTrack::insertRow(int row, const QVariantMap &data)
{
    m_model->insert(row, data);
    if (m_manager)
        m_manager->pushAddTrackElement(m_trackId, data, row);
}

void TimelineTrack::removeRowsRecorded(QList<int> rows)
{
    // Highest first, so undo puts them back lowest first, each at its own index.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // Descending order also keeps the remaining row numbers valid: removing row 5 does not shift
    // rows 0 to 4.
    for (int row : rows) {
        qDebug().noquote() << QStringLiteral("[BaseTrack] [%1] removed item %2 id %3 [%4, %5]")
                                  .arg(m_trackId).arg(row).arg(idAt(row)).arg(startAt(row)).arg(endAt(row));
        removeRow(row);
    }
}

// A positive cropTime opens up time and a negative one takes it out. With previewTime 1000 and
// cropTime -500 the range is 1000 to 1500: an element at 800 to 1300 keeps 800 to 1000, one at
// 1200 to 2000 becomes 1000 to 1500, and one at 1100 to 1600 would keep only 100 ms and is
// removed.
void TimelineTrack::applyExternalRippleCrop(qint64 previewTime, qint64 cropTime, bool isCropLeft)
{
    const int n = count();
    if (n == 0 || cropTime == 0)
        return;
    const qint64 rangeStart = previewTime;
    const qint64 rangeEnd = previewTime + std::abs(cropTime);
    // Used only when time is opened up: elements starting at or after the pivot move, those
    // reaching it from before grow at their end.
    const qint64 pivot = isCropLeft ? rangeEnd : rangeStart;
    int stop = -1;
    QList<int> removals;
    for (int row = 0; row < n; ++row) {
        const qint64 s = startAt(row);
        const qint64 e = endAt(row);
        if (cropTime > 0) {
            if (e < pivot)
                continue;
            if (s >= pivot) {
                stop = row;
                break;
            }
            writeRange(row, s, e + cropTime);
            continue;
        }
        if (s > rangeEnd) {
            stop = row;
            break;
        }
        if (e < rangeStart)
            continue;
        const TimelineRules::Span kept = TimelineRules::removeRange({ s, e }, rangeStart, rangeEnd);
        if (kept.length() < TimelineRules::kMinDurationMs) {
            // Removal waits until the loops are done, because n, stop and the collected rows are
            // indexes into the unshortened list.
            removals.append(row);
            continue;
        }
        writeRange(row, kept.start, kept.end);
    }
    // Rows are in time order, so everything from the stop row on lies past the edit and shifts by
    // the signed cropTime unscaled.
    if (stop >= 0) {
        for (int row = stop; row < n; ++row)
            writeRange(row, startAt(row) + cropTime, endAt(row) + cropTime);
    }
    removeRowsRecorded(removals);
    qDebug().noquote() << QStringLiteral("[BaseTrack] [%1] Completed external ripple crop").arg(m_trackId);
    logSnapshot(QStringLiteral("After RippleCrop"));
}

// The range ps to pe now ends at newPe, and elements follow it. With 0 to 4000 becoming 0 to 2000,
// an element at 1000 to 3000 becomes 500 to 1500, one at 1000 to 1300 shrinks to 150 ms and is
// removed, and one at 5000 moves to 3000.
void TimelineTrack::applyExternalSpeed(qint64 ps, qint64 pe, qint64 newPe)
{
    const int n = count();
    if (n == 0 || pe <= ps || newPe == pe)
        return;
    int stop = -1;
    QList<int> removals;
    for (int row = 0; row < n; ++row) {
        const qint64 s = startAt(row);
        const qint64 e = endAt(row);
        if (e <= ps)
            continue;
        if (s >= pe) {
            stop = row;
            break;
        }
        const TimelineRules::Span scaled = TimelineRules::scaleOver({ s, e }, ps, pe, newPe);
        if (scaled.length() < TimelineRules::kMinDurationMs) {
            removals.append(row);
            continue;
        }
        writeRange(row, scaled.start, scaled.end);
    }
    if (stop >= 0) {
        const qint64 delta = newPe - pe;
        for (int row = stop; row < n; ++row)
            writeRange(row, startAt(row) + delta, endAt(row) + delta);
    }
    removeRowsRecorded(removals);
    qDebug().noquote() << QStringLiteral("[BaseTrack] [%1] Completed external speed application").arg(m_trackId);
    logSnapshot(QStringLiteral("After Speed"));
}

void TimelineTrack::logSnapshot(const QString &action) const
{
    if (!m_debug)
        return;
    const QString prefix = QStringLiteral("[%1]").arg(m_trackId);
    qWarning().noquote() << prefix << "===" << action << "rows:" << count() << "===";
    for (int row = 0; row < count(); ++row) {
        // The cropLeftAllTime figure is model start minus timeline start, so it is 0 in a lane
        // without ripple mode.
        qWarning().noquote() << prefix
                             << QStringLiteral("  [%1] %2 model [%3, %4] timeline [%5, %6] cropLeftAllTime %7 speed %8")
                                    .arg(row).arg(idAt(row)).arg(startAt(row)).arg(endAt(row))
                                    .arg(previewStartAt(row)).arg(previewEndAt(row))
                                    .arg(startAt(row) - previewStartAt(row)).arg(speedAt(row));
    }
    qWarning().noquote() << prefix << "=== end" << action << "===";
}

// Returns the row, or -1 after telling the manager that the request cannot be applied; callers
// then leave the model untouched.
int TimelineTrack::findOrRefuse(const QString &elementId, const char *what)
{
    const int row = rowOf(elementId);
    if (row < 0) {
        qWarning() << "[BaseTrack] _findElementIndex: elementId not found:" << elementId;
        qWarning().noquote() << QStringLiteral("[BaseTrack] %1: element not found:").arg(QLatin1String(what))
                             << elementId;
        if (m_manager)
            m_manager->refuseRequest(QStringLiteral("%1 has no element %2").arg(m_trackId, elementId));
    }
    return row;
}

void TimelineTrack::onRequestMove(const QString &trackId, const QString &elementId, qlonglong position)
{
    if (trackId != m_trackId || !m_model)
        return;
    const int row = findOrRefuse(elementId, "_applyMoveElement");
    if (row < 0)
        return;
    // The length must be read before the new start is written, or it would be measured from the
    // moved start. Position is a model time: moving 1000 to 1800 to position 500 gives 500 to
    // 1300.
    const qint64 duration = endAt(row) - startAt(row);
    m_model->setProperty(row, kStartTime, position);
    m_model->setProperty(row, kEndTime, position + duration);
    logSnapshot(QStringLiteral("After Undo/Redo Move"));
}

void TimelineTrack::onRequestTrim(const QString &trackId, const QString &elementId, qlonglong start, qlonglong end)
{
    if (trackId != m_trackId || !m_model)
        return;
    const int row = findOrRefuse(elementId, "_applyTrimElement");
    if (row < 0)
        return;
    // Written directly instead of through writeRange, which would push a new record while an undo
    // or redo is being applied.
    m_model->setProperty(row, kStartTime, start);
    m_model->setProperty(row, kEndTime, end);
    logSnapshot(QStringLiteral("After Undo/Redo Trim"));
}

void TimelineTrack::onRequestAdd(const QString &trackId, const QVariantMap &elementData, int insertIndex)
{
    if (trackId != m_trackId || !m_model)
        return;
    // An index equal to count() is accepted and means after the last row.
    if (insertIndex < 0 || insertIndex > count()) {
        if (m_manager)
            m_manager->refuseRequest(QStringLiteral("%1: insert index %2 out of range").arg(m_trackId).arg(insertIndex));
        return;
    }
    m_model->insert(insertIndex, elementData);
    logSnapshot(QStringLiteral("After Undo/Redo Add"));
}

void TimelineTrack::onRequestRemove(const QString &trackId, const QString &elementId)
{
    if (trackId != m_trackId || !m_model)
        return;
    const int row = findOrRefuse(elementId, "_applyRemoveElement");
    if (row < 0)
        return;
    // Bypasses removeRow to avoid recording again, but still emits rowRemoved so listeners hear of
    // removals from undo and redo as well.
    m_model->remove(row);
    emit rowRemoved(row);
    logSnapshot(QStringLiteral("After Undo/Redo Remove"));
}

void TimelineTrack::onRequestSetProperty(const QString &trackId, const QString &elementId, const QString &name,
                                         const QVariant &value)
{
    if (trackId != m_trackId || !m_model)
        return;
    const int row = findOrRefuse(elementId, "_applySetElementProperty");
    // A missing element has already been refused inside findOrRefuse, so there is nothing left to
    // do for a negative row.
    if (row >= 0)
        m_model->setProperty(row, name, value);
}
