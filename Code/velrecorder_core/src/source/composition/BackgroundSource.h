#pragma once

#include "composition/GPUFrame.h"

#include <QImage>
#include <QString>

// The project's background held by the DecoderManager: a picture or a solid colour.
struct BackgroundSource
{
    QString key;        // the picture's path, or "color:<text>"
    GPUFramePtr frame;  // GPU mode
    QImage image;       // CPU mode
};
