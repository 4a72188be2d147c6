/*
 * Routes Qt's undo() and redo() to apply(), unless UndoManager has applied the effect already and
 * is only moving the stack index.
 */
#include "EditorUndoCommand.h"

#include "UndoManager.h"

EditorUndoCommand::EditorUndoCommand(UndoManager *manager, const QString &text)
    : m_manager(manager)
{
    setText(text);
}

bool EditorUndoCommand::apply(Direction direction)
{
    // Stops here once the manager is gone, so applyUndo() and applyRedo() can use manager()
    // without a check.
    if (!m_manager)
        return false;
    return direction == Direction::Undo ? applyUndo() : applyRedo();
}

void EditorUndoCommand::undo()
{
    // Through UndoManager::undo() the effect has been applied already, with its result checked.
    if (m_manager && m_manager->effectsApplied())
        return;
    apply(Direction::Undo);
}

void EditorUndoCommand::redo()
{
    // QUndoStack::push() calls redo() at once, while the edit is already in place.
    if (m_firstRedo) {
        m_firstRedo = false;
        return;
    }
    if (m_manager && m_manager->effectsApplied())
        return;
    apply(Direction::Redo);
}

UndoManager *EditorUndoCommand::manager() const
{
    return m_manager.data();
}

int EditorUndoCommand::id() const
{
    return m_mergeable ? kindId() : -1;
}
