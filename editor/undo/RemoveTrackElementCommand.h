#pragma once

#include "EditorUndoCommand.h"

#include <QString>
#include <QVariantMap>

// An element taken out of a track; its record and position are kept to put it back.
class RemoveTrackElementCommand : public EditorUndoCommand
{
public:
    RemoveTrackElementCommand(UndoManager *manager, const QString &trackId, const QString &elementId,
                              const QVariantMap &elementData, int insertIndex);

protected:
    bool applyUndo() override;
    bool applyRedo() override;

private:
    QString m_trackId;
    QString m_elementId;
    QVariantMap m_elementData;
    int m_insertIndex;
};
