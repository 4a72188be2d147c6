#pragma once

#include "velrecorder_core_global.h"
#include "project/SubtitlePosition.h"
#include "project/SubtitleStyle.h"

#include <QJsonObject>
#include <QString>

// The project's subtitles ("subtitle" of the project file).
struct VELRECORDER_CORE_EXPORT SubtitleSettings
{
    bool enabled = true;
    QString srtPath;
    SubtitleStyle style;
    SubtitlePosition position;

    QJsonObject toJson() const;
    // A missing "style" or "position" keeps the look of a new project.
    static SubtitleSettings fromJson(const QJsonObject &json);
};
