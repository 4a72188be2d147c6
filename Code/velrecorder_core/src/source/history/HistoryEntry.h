#pragma once

#include "velrecorder_core_global.h"

#include <QJsonObject>
#include <QString>

// One row of "history.json". Times are milliseconds since the epoch; 0 means unknown.
struct VELRECORDER_CORE_EXPORT HistoryEntry
{
    QString filePath;
    QString projectName;
    qint64 createdTime = 0;
    qint64 modifiedTime = 0;

    bool operator==(const HistoryEntry &other) const
    {
        return filePath == other.filePath && projectName == other.projectName
            && createdTime == other.createdTime && modifiedTime == other.modifiedTime;
    }
    bool operator!=(const HistoryEntry &other) const { return !(*this == other); }

    QJsonObject toJson() const;
    // Only "filePath" is required; an empty or missing one gives an entry with no path.
    static HistoryEntry fromJson(const QJsonObject &json);
};
