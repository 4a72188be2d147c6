#pragma once

#include "velrecorder_core_global.h"
#include "project/ClipListModelRows.h"
#include "project/RecordMetadata.h"

#include <QPointer>
#include "project/ZoomEvent.h"


// The zoom events of the timeline. The recorder appends them while recording (through
// RecordMetadata::beginZoomEvent); the editor's timeline edits them.
class VELRECORDER_CORE_EXPORT ZoomEventListModel
    : public ClipListModelRows<ZoomEventListModel, ZoomEvent>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        Id = Qt::UserRole + 1,
        StartMs,
        EndMs,
        Zooms,
        IsActive,
    };
    Q_ENUM(Roles)

    explicit ZoomEventListModel(RecordMetadata *metadata, QObject *parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;
    void insert(int index, const QVariantMap &item) override;

    Q_INVOKABLE void addZoomEvent(const ZoomEvent &event);
    Q_INVOKABLE void removeZoomEvent(const QString &eventId);

    // In-place access for the recorder's closing of an open event; no notification.
    ZoomEvent &eventAt(int row) { return recordAt(row); }

signals:
    void countChanged();

private:
    friend class ClipListModelRows<ZoomEventListModel, ZoomEvent>;
    QVariant readField(const ZoomEvent &event, int role) const;
    void writeField(int row, int role, const QVariant &value);
    QList<int> rolesWrittenWith(int role) const { return { role }; }

    QPointer<RecordMetadata> m_metadata; // the owner; the model may outlive it
};
