#pragma once

#include "velrecorder_core_global.h"
#include "project/CameraClip.h"
#include "project/ClipListModelRows.h"
#include "project/RecordMetadata.h"

#include <QPointer>


// The stretches of the camera overlay on the timeline. A clip inserted from QML starts with
// the placement of the project's camera layer.
class VELRECORDER_CORE_EXPORT CameraClipListModel
    : public ClipListModelRows<CameraClipListModel, CameraClip>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        Id = Qt::UserRole + 1,
        StartMs,
        EndMs,
        Size,
        RoundCorner,
        Mirror,
        PositionType,
        Position,
        IsActive,
    };
    Q_ENUM(Roles)

    explicit CameraClipListModel(RecordMetadata *metadata, QObject *parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;
    void insert(int index, const QVariantMap &item) override;

    Q_INVOKABLE void addClip(const CameraClip &clip);
    Q_INVOKABLE void removeClip(const QString &clipId);

signals:
    void countChanged();

private:
    friend class ClipListModelRows<CameraClipListModel, CameraClip>;
    QVariant readField(const CameraClip &clip, int role) const;
    void writeField(int row, int role, const QVariant &value);
    // Size and placement move the overlay: a view learns of every role that may have changed.
    QList<int> rolesWrittenWith(int role) const;

    QPointer<RecordMetadata> m_metadata; // the owner; the model may outlive it
};
