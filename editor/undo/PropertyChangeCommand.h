#pragma once

#include "EditorUndoCommand.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

// One property of any object, written again by name. The object is not owned; once it is gone
// the step still counts as done, since there is nothing left to restore.
class PropertyChangeCommand : public EditorUndoCommand
{
public:
    static constexpr int kId = 1000;

    PropertyChangeCommand(UndoManager *manager, const QString &text, QObject *target, const QString &propertyName,
                          const QVariant &oldValue, const QVariant &newValue);

    bool mergeWith(const QUndoCommand *other) override;

    QObject *target() const { return m_target; }

protected:
    bool applyUndo() override;
    bool applyRedo() override;
    int kindId() const override { return kId; }

private:
    bool write(const QVariant &value) const;

    QPointer<QObject> m_target;
    QString m_propertyName;
    QVariant m_oldValue;
    QVariant m_newValue;
};
