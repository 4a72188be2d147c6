/*
 * Sends a stored start to the element's track through requestMove(), the old one for undo and the
 * new one for redo. Moves of the same element pushed one after another fold into a single step in
 * mergeWith().
 */
#include "TrackElementMoveCommand.h"

#include "UndoManager.h"

#include <QDebug>

TrackElementMoveCommand::TrackElementMoveCommand(UndoManager *manager, const QString &trackId,
                                                 const QString &elementId, qint64 oldPosition, qint64 newPosition)
    : EditorUndoCommand(manager, QStringLiteral("TrackMoveCommand"))
    , m_trackId(trackId)
    , m_elementId(elementId)
    , m_oldPosition(oldPosition)
    , m_newPosition(newPosition)
{
}

bool TrackElementMoveCommand::requestMove(qint64 position)
{
    // The lambda holds position by reference, so it has to run before sendRequest() returns.
    return manager()->sendRequest([&] { emit manager()->requestMoveElement(m_trackId, m_elementId, position); });
}

bool TrackElementMoveCommand::applyUndo()
{
    if (!requestMove(m_oldPosition))
        return false;
    qDebug() << "[TrackElementMoveCommand] Undo: Move element" << m_elementId << "back to" << m_oldPosition;
    return true;
}

bool TrackElementMoveCommand::applyRedo()
{
    if (!requestMove(m_newPosition))
        return false;
    qDebug() << "[TrackElementMoveCommand] Redo: Move element" << m_elementId << "to" << m_newPosition;
    return true;
}

bool TrackElementMoveCommand::mergeWith(const QUndoCommand *other)
{
    if (other->id() != id())
        return false;
    const auto *move = dynamic_cast<const TrackElementMoveCommand *>(other);
    if (!move || move->m_trackId != m_trackId || move->m_elementId != m_elementId)
        return false;
    // The old position stays: 1000 to 1200 followed by 1200 to 1500 becomes 1000 to 1500, and one
    // undo returns to 1000.
    m_newPosition = move->m_newPosition;
    return true;
}
