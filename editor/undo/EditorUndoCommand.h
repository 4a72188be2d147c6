#pragma once

#include <QPointer>
#include <QUndoCommand>

class UndoManager;

// Base of the editor's commands. A command is recorded after its edit was applied, so its first
// redo does nothing. apply() performs one direction and reports whether it took effect; a false
// result means nothing was changed by it.
class EditorUndoCommand : public QUndoCommand
{
public:
    enum class Direction { Undo, Redo };

    EditorUndoCommand(UndoManager *manager, const QString &text);

    bool apply(Direction direction);

    void undo() final;
    void redo() final;
    int id() const final;

    // A command that must not merge into the step below it (that step has been saved) reports
    // no id while it is pushed.
    void setMergeable(bool mergeable) { m_mergeable = mergeable; }

protected:
    virtual bool applyUndo() = 0;
    virtual bool applyRedo() = 0;
    // The merge id of the kind, -1 for kinds that never merge.
    virtual int kindId() const { return -1; }

    UndoManager *manager() const;

private:
    QPointer<UndoManager> m_manager;
    bool m_firstRedo = true;
    bool m_mergeable = true;
};
