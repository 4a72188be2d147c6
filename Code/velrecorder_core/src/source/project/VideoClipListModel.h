#pragma once

#include "velrecorder_core_global.h"
#include "project/ClipListModelRows.h"
#include "project/RecordMetadata.h"

#include <QPointer>
#include "project/VideoClip.h"


// The slices of the recording on the editor's timeline, in the order they were inserted.
class VELRECORDER_CORE_EXPORT VideoClipListModel
    : public ClipListModelRows<VideoClipListModel, VideoClip>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        Id = Qt::UserRole + 1,
        StartMs,
        EndMs,
        Speed,
    };
    Q_ENUM(Roles)

    explicit VideoClipListModel(RecordMetadata *metadata, QObject *parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;
    void insert(int index, const QVariantMap &item) override;

    Q_INVOKABLE void addClip(const VideoClip &clip);
    Q_INVOKABLE void removeClip(const QString &clipId);

signals:
    void countChanged();
    // Every speed write, changed or not: the editor rebuilds its playback mapping on it.
    void clipSpeedChanged(int index, double speed);

private:
    friend class ClipListModelRows<VideoClipListModel, VideoClip>;
    QVariant readField(const VideoClip &clip, int role) const;
    void writeField(int row, int role, const QVariant &value);
    QList<int> rolesWrittenWith(int role) const { return { role }; }

    QPointer<RecordMetadata> m_metadata; // the owner; the model may outlive it
};
