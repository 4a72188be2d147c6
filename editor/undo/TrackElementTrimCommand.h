/*
 * Holds an element's full range before and after a trim, even if only one edge moved, so either
 * can be requested again.
 */
#pragma once

#include "EditorUndoCommand.h"

#include <QString>

// A timeline element given another start and end.
class TrackElementTrimCommand : public EditorUndoCommand
{
public:
    static constexpr int kId = 1002;

    TrackElementTrimCommand(UndoManager *manager, const QString &trackId, const QString &elementId, qint64 oldStart,
                            qint64 oldEnd, qint64 newStart, qint64 newEnd);

    bool mergeWith(const QUndoCommand *other) override;

protected:
    bool applyUndo() override;
    bool applyRedo() override;
    int kindId() const override { return kId; }

private:
    bool requestTrim(qint64 start, qint64 end);

    QString m_trackId;
    QString m_elementId;
    // The range before the first of the merged trims; a merge changes only the new range below.
    qint64 m_oldStart;
    qint64 m_oldEnd;
    qint64 m_newStart;
    qint64 m_newEnd;
};
