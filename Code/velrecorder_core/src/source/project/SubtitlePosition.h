#pragma once

#include "velrecorder_core_global.h"

#include <QJsonObject>

// Where subtitles sit, in fractions of the canvas ("position" of the subtitle record); a smaller
// y is higher.
struct VELRECORDER_CORE_EXPORT SubtitlePosition
{
    bool horizontalCenter = true;
    float x = 0.1f;
    float y = 0.8f;
    float maxWidth = 0.5f;

    QJsonObject toJson() const;
    // Older files name the width "width"; "maxWidth" wins when both are there.
    static SubtitlePosition fromJson(const QJsonObject &json);
};
