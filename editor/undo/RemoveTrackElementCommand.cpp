/*
 * Replays a removal: undo sends the stored record and row index to insert the element again, redo
 * asks for its removal by id. Later steps have been undone before this one is, so the stored index
 * refers to the row order at the time of the removal.
 */
#include "RemoveTrackElementCommand.h"

#include "UndoManager.h"

#include <QCoreApplication>
#include <QDebug>

RemoveTrackElementCommand::RemoveTrackElementCommand(UndoManager *manager, const QString &trackId,
                                                     const QString &elementId, const QVariantMap &elementData,
                                                     int insertIndex)
    : EditorUndoCommand(manager, QCoreApplication::translate("QObject", "删除元素"))
    , m_trackId(trackId)
    , m_elementId(elementId)
    , m_elementData(elementData)
    , m_insertIndex(insertIndex)
{
}

bool RemoveTrackElementCommand::applyUndo()
{
    if (!manager()->sendRequest([&] { emit manager()->requestAddElement(m_trackId, m_elementData, m_insertIndex); }))
        return false;
    qDebug() << "[RemoveTrackElementCommand] Undo: Restore element" << m_elementId;
    return true;
}

// Asks for m_elementId, so the record inserted by undo has to bring back that same id.
bool RemoveTrackElementCommand::applyRedo()
{
    if (!manager()->sendRequest([&] { emit manager()->requestRemoveElement(m_trackId, m_elementId); }))
        return false;
    qDebug() << "[RemoveTrackElementCommand] Redo: Remove element" << m_elementId;
    return true;
}
