/*
 * Binds ZoomEvent to the generic row model: it names the roles, turns property maps into events,
 * and reads or writes one field by role. The ClipListModelRows base handles insertion, removal and
 * row access, and as a friend can reach the private field methods.
 */
#include "ZoomEventListModel.h"

ZoomEventListModel::ZoomEventListModel(RecordMetadata *metadata, QObject *parent)
    : ClipListModelRows(parent)
    , m_metadata(metadata)
{
}

QHash<int, QByteArray> ZoomEventListModel::roleNames() const
{
    static const QHash<int, QByteArray> names {
        { Id, "elementId" }, { StartMs, "startTime" }, { EndMs, "endTime" },
        { Zooms, "zooms" }, { IsActive, "isActive" },
    };
    return names;
}

void ZoomEventListModel::insert(int index, const QVariantMap &item)
{
    insertRecord(index, ZoomEvent::fromMap(item));
}

void ZoomEventListModel::addZoomEvent(const ZoomEvent &event)
{
    appendRecord(event);
}

void ZoomEventListModel::removeZoomEvent(const QString &eventId)
{
    removeFirstWithId(eventId);
}

QVariant ZoomEventListModel::readField(const ZoomEvent &event, int role) const
{
    switch (role) {
    case Id: return event.id();
    case StartMs: return event.startMs();
    case EndMs: return event.endMs();
    case Zooms: return event.zooms();
    case IsActive: return event.isActive();
    default: return QVariant();
    }
}

void ZoomEventListModel::writeField(int row, int role, const QVariant &value)
{
    ZoomEvent &event = recordAt(row);
    switch (role) {
    case StartMs: event.setStartMs(toMs(value)); break;
    case EndMs: event.setEndMs(toMs(value)); break;
    case Zooms: event.setZooms(value.toDouble()); break;
    case IsActive: event.setIsActive(value.toBool()); break;
    default: break;
    }
}
