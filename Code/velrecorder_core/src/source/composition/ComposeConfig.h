#pragma once

#include "project/SubtitleSettings.h"

#include <QString>

#include <memory>

class RecordMetadata;

// What a composer composes and how: the project and the output settings. The owner copies it
// out, changes it and assigns it back as a whole.
struct ComposeConfig
{
    std::shared_ptr<RecordMetadata> metadata; // never null in a composer's config
    int width = 1920;
    int height = 1080;
    int frameRate = 60;
    int videoBitRate = 30000000;
    int audioBitRate = 192000;
    int quality = 1; // 0 best .. 3 low
    QString outputPath;
    float cursorScale = 3.0f;
    int useGpu = 1;
    SubtitleSettings subtitle;
};
