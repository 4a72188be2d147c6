/*
 * Identifies a field by track, element and name and holds its value on both sides of the edit, so
 * either can be sent again.
 */
#pragma once

#include "EditorUndoCommand.h"

#include <QString>
#include <QVariant>

// One named field of a timeline element.
class TrackElementPropertyCommand : public EditorUndoCommand
{
public:
    // Equal ids only make Qt ask mergeWith(); whether track, element and field match is checked
    // there.
    static constexpr int kId = 1005;

    TrackElementPropertyCommand(UndoManager *manager, const QString &trackId, const QString &elementId,
                                const QString &propertyName, const QVariant &oldValue, const QVariant &newValue);

    bool mergeWith(const QUndoCommand *other) override;

protected:
    bool applyUndo() override;
    bool applyRedo() override;
    int kindId() const override { return kId; }

private:
    bool requestValue(const QVariant &value);

    QString m_trackId;
    QString m_elementId;
    QString m_propertyName;
    QVariant m_oldValue;
    QVariant m_newValue;
};
