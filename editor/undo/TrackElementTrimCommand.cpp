/*
 * Restores or repeats an element's range by sending start and end together in one request, so the
 * track gets the complete range at once. Consecutive trims of one element become a single step.
 */
#include "TrackElementTrimCommand.h"

#include "UndoManager.h"

#include <QCoreApplication>
#include <QDebug>

TrackElementTrimCommand::TrackElementTrimCommand(UndoManager *manager, const QString &trackId,
                                                 const QString &elementId, qint64 oldStart, qint64 oldEnd,
                                                 qint64 newStart, qint64 newEnd)
    : EditorUndoCommand(manager, QCoreApplication::translate("QObject", "裁剪元素"))
    , m_trackId(trackId)
    , m_elementId(elementId)
    , m_oldStart(oldStart)
    , m_oldEnd(oldEnd)
    , m_newStart(newStart)
    , m_newEnd(newEnd)
{
}

// These are the lane's model times; on a ripple lane that is a source range, not a place on the
// timeline.
bool TrackElementTrimCommand::requestTrim(qint64 start, qint64 end)
{
    return manager()->sendRequest([&] { emit manager()->requestTrimElement(m_trackId, m_elementId, start, end); });
}

bool TrackElementTrimCommand::applyUndo()
{
    if (!requestTrim(m_oldStart, m_oldEnd))
        return false;
    qDebug() << "[TrackElementTrimCommand] Undo: Trim element" << m_elementId << "back to [" << m_oldStart << ","
             << m_oldEnd << "]";
    return true;
}

bool TrackElementTrimCommand::applyRedo()
{
    if (!requestTrim(m_newStart, m_newEnd))
        return false;
    qDebug() << "[TrackElementTrimCommand] Redo: Trim element" << m_elementId << "to [" << m_newStart << ","
             << m_newEnd << "]";
    return true;
}

bool TrackElementTrimCommand::mergeWith(const QUndoCommand *other)
{
    if (other->id() != id())
        return false;
    const auto *trim = dynamic_cast<const TrackElementTrimCommand *>(other);
    if (!trim || trim->m_trackId != m_trackId || trim->m_elementId != m_elementId)
        return false;
    // Both ends are taken over, so trims of the left and the right edge fold together: [0, 5000]
    // to [500, 5000] followed by [500, 5000] to [500, 4000] becomes [0, 5000] to [500, 4000].
    m_newStart = trim->m_newStart;
    m_newEnd = trim->m_newEnd;
    return true;
}
