/*
 * Records a move as the start before and the start after it, so either can be requested again.
 */
#pragma once

#include "EditorUndoCommand.h"

#include <QString>

// A timeline element moved to another start; the track keeps its duration.
class TrackElementMoveCommand : public EditorUndoCommand
{
public:
    // Qt tries a merge only between equal ids, so a kind needs a value that no other kind uses.
    static constexpr int kId = 1001;

    TrackElementMoveCommand(UndoManager *manager, const QString &trackId, const QString &elementId,
                            qint64 oldPosition, qint64 newPosition);

    bool mergeWith(const QUndoCommand *other) override;

protected:
    bool applyUndo() override;
    bool applyRedo() override;
    int kindId() const override { return kId; }

private:
    bool requestMove(qint64 position);

    QString m_trackId;
    QString m_elementId;
    qint64 m_oldPosition;
    qint64 m_newPosition;
};
