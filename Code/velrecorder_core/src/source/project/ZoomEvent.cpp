/*
 * Implements the zoom event as a copyable QObject, with setters that announce changes and
 * conversions for two formats: property maps and project JSON. The formats differ in key names and
 * in what a missing time becomes, so their readers are not interchangeable.
 */
#include "ZoomEvent.h"

#include "common/UniqueId.h"
#include "project/ClipTime.h"
#include "values/PropertyAssign.h"

ZoomEvent::ZoomEvent()
    : m_id(generateUniqueId(QStringLiteral("zoom")))
{
}

ZoomEvent::ZoomEvent(const ZoomEvent &other)
    : QObject()
    , m_id(other.m_id)
    , m_startMs(other.m_startMs)
    , m_endMs(other.m_endMs)
    , m_zooms(other.m_zooms)
    , m_isActive(other.m_isActive)
{
}

// The id is assigned directly because it has no notify signal. The other fields go through their
// setters, so listeners on this object hear of them.
ZoomEvent &ZoomEvent::operator=(const ZoomEvent &other)
{
    m_id = other.m_id;
    setStartMs(other.m_startMs);
    setEndMs(other.m_endMs);
    setZooms(other.m_zooms);
    setIsActive(other.m_isActive);
    return *this;
}

void ZoomEvent::setStartMs(qlonglong startMs)
{
    if (PropertyAssign::assignExact(m_startMs, startMs))
        emit startMsChanged();
}

void ZoomEvent::setEndMs(qlonglong endMs)
{
    if (PropertyAssign::assignExact(m_endMs, endMs))
        emit endMsChanged();
}

void ZoomEvent::setZooms(double zooms)
{
    if (PropertyAssign::assignExact(m_zooms, zooms))
        emit zoomsChanged();
}

void ZoomEvent::setIsActive(bool isActive)
{
    if (PropertyAssign::assignExact(m_isActive, isActive))
        emit isActiveChanged();
}

// The constructor's generated id is overwritten here, so a map without "elementId" yields an empty
// id. Missing times stay at -1, which leaves the event open.
ZoomEvent ZoomEvent::fromMap(const QVariantMap &map)
{
    ZoomEvent event;
    event.m_id = map.value(QStringLiteral("elementId")).toString();
    if (map.contains(QStringLiteral("startTime")))
        event.m_startMs = ClipTime::msFrom(map.value(QStringLiteral("startTime")));
    if (map.contains(QStringLiteral("endTime")))
        event.m_endMs = ClipTime::msFrom(map.value(QStringLiteral("endTime")));
    if (map.contains(QStringLiteral("zooms")))
        event.m_zooms = map.value(QStringLiteral("zooms")).toDouble();
    if (map.contains(QStringLiteral("isActive")))
        event.m_isActive = map.value(QStringLiteral("isActive")).toBool();
    return event;
}

QJsonObject ZoomEvent::toJson() const
{
    return {
        { QStringLiteral("id"), m_id },
        { QStringLiteral("zoom"), m_zooms },
        { QStringLiteral("startTime"), m_startMs },
        { QStringLiteral("endTime"), m_endMs },
        { QStringLiteral("isActive"), m_isActive },
    };
}

// Missing times become 0 here, not the -1 of a new event. The factor's key is "zoom", while
// fromMap reads "zooms".
ZoomEvent ZoomEvent::fromJson(const QJsonObject &json)
{
    ZoomEvent event;
    event.m_id = json.value(QLatin1String("id")).toString();
    event.m_zooms = json.value(QLatin1String("zoom")).toDouble(0);
    event.m_startMs = json.value(QLatin1String("startTime")).toInteger(0);
    event.m_endMs = json.value(QLatin1String("endTime")).toInteger(0);
    event.m_isActive = json.value(QLatin1String("isActive")).toBool(true);
    return event;
}
