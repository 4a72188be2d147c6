/*
 * Converts a history row to and from a JSON object with the same four keys. Reading reports no
 * failure: a missing or wrongly typed value becomes an empty string or 0, so callers must check
 * filePath themselves.
 */
#include "HistoryEntry.h"

QJsonObject HistoryEntry::toJson() const
{
    return {
        { QStringLiteral("filePath"), filePath },
        { QStringLiteral("projectName"), projectName },
        { QStringLiteral("createdTime"), createdTime },
        { QStringLiteral("modifiedTime"), modifiedTime },
    };
}

HistoryEntry HistoryEntry::fromJson(const QJsonObject &json)
{
    HistoryEntry entry;
    entry.filePath = json.value(QLatin1String("filePath")).toString();
    entry.projectName = json.value(QLatin1String("projectName")).toString();
    entry.createdTime = json.value(QLatin1String("createdTime")).toInteger(0);
    entry.modifiedTime = json.value(QLatin1String("modifiedTime")).toInteger(0);
    return entry;
}
