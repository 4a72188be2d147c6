#pragma once

#include "EditorUndoCommand.h"

#include <QString>
#include <QVariantMap>

// An element inserted into a track; the record is kept so redo can insert it again.
class AddTrackElementCommand : public EditorUndoCommand
{
public:
    AddTrackElementCommand(UndoManager *manager, const QString &trackId, const QVariantMap &elementData,
                           int insertIndex);

protected:
    bool applyUndo() override;
    bool applyRedo() override;

private:
    QString recordId() const;

    QString m_trackId;
    QVariantMap m_elementData;
    int m_insertIndex;
};
