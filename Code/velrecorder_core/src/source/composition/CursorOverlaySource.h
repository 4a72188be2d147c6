#pragma once

#include "project/LayerProperties.h"

#include <QImage>

#include <cstdint>

// What the cursor overlay reads of one opened layer: its project record, the time of its video's
// first frame and, for CPU composition, its current picture.
struct CursorOverlaySource
{
    LayerProperties properties;
    int64_t firstFramePtsMs = 0;
    QImage image;
};
