/*
 * Writes a layer event with only the parts its operation type calls for, and reads it back by what
 * the object holds rather than by that type.
 */
#include "LayerEvent.h"

QJsonObject LayerEvent::toJson() const
{
    QJsonObject json {
        { QStringLiteral("timestamp"), timestamp },
        { QStringLiteral("operationType"), operationType },
        { QStringLiteral("layerId"), layerId },
    };
    if (operationType != 1)
        json.insert(QStringLiteral("snapshot"), snapshot.toJson());
    if (operationType == 2) {
        json.insert(QStringLiteral("modifiedProperty"), modifiedProperty);
        // The values take JSON's types here, so a float or a 32-bit integer doesn't come back as
        // the same variant type.
        json.insert(QStringLiteral("oldValue"), QJsonValue::fromVariant(oldValue));
        json.insert(QStringLiteral("newValue"), QJsonValue::fromVariant(newValue));
    }
    return json;
}

LayerEvent LayerEvent::fromJson(const QJsonObject &json)
{
    LayerEvent event;
    event.timestamp = json.value(QLatin1String("timestamp")).toInteger(0);
    event.operationType = json.value(QLatin1String("operationType")).toInt(0);
    event.layerId = json.value(QLatin1String("layerId")).toString();
    // Without a snapshot object the event keeps default layer properties instead of the fallbacks
    // LayerProperties::fromJson gives absent members.
    if (json.value(QLatin1String("snapshot")).isObject())
        event.snapshot = LayerProperties::fromJson(json.value(QLatin1String("snapshot")).toObject());
    if (json.contains(QLatin1String("modifiedProperty"))) {
        event.modifiedProperty = json.value(QLatin1String("modifiedProperty")).toString();
        event.oldValue = json.value(QLatin1String("oldValue")).toVariant();
        event.newValue = json.value(QLatin1String("newValue")).toVariant();
    }
    return event;
}
