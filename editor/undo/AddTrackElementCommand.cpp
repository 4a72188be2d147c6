/*
 * Replays an insertion that was already made when the command was recorded: undo has the track
 * remove the element by the id in the stored record, redo sends the whole record and its row index
 * again. Both pass on the result of sendRequest(), so a refused request leaves the history where
 * it is.
 */
#include "AddTrackElementCommand.h"

#include "UndoManager.h"

#include <QCoreApplication>
#include <QDebug>

AddTrackElementCommand::AddTrackElementCommand(UndoManager *manager, const QString &trackId,
                                               const QVariantMap &elementData, int insertIndex)
    : EditorUndoCommand(manager, QCoreApplication::translate("QObject", "添加元素"))
    , m_trackId(trackId)
    , m_elementData(elementData)
    , m_insertIndex(insertIndex)
{
}

// Empty if the record has no elementId, so the record must carry the id the lane knows the element
// by.
QString AddTrackElementCommand::recordId() const
{
    return m_elementData.value(QStringLiteral("elementId")).toString();
}

bool AddTrackElementCommand::applyUndo()
{
    const QString id = recordId();
    if (!manager()->sendRequest([&] { emit manager()->requestRemoveElement(m_trackId, id); }))
        return false;
    qDebug() << "[AddTrackElementCommand] Undo: Remove element" << id;
    return true;
}

bool AddTrackElementCommand::applyRedo()
{
    if (!manager()->sendRequest([&] { emit manager()->requestAddElement(m_trackId, m_elementData, m_insertIndex); }))
        return false;
    qDebug() << "[AddTrackElementCommand] Redo: Add element" << recordId();
    return true;
}
