#pragma once

#include "SubtitlePosition.h"
#include "SubtitleStyle.h"

#include <QString>

// The project's subtitle record ("subtitle" of the project file).
struct SubtitleSettings
{
    bool enabled = true;
    QString srtPath;
    SubtitleStyle style;
    SubtitlePosition position;
};

using SubtitleConfig = SubtitleSettings;
