#pragma once

#include "gpu/GPUFrame.h"

#include <QColor>
#include <QImage>
#include <QString>

// The project's background held by the DecoderManager: a picture or a solid colour.
struct BackgroundSource
{
    QString key;        // the picture's path, or "color:<text>"
    GPUFramePtr frame;  // GPU mode
    QImage image;       // CPU mode
    // Valid for a solid colour: the GPU composition clears the canvas to it instead of drawing
    // the picture, which costs a whole-canvas pass on a software renderer.
    QColor color;
};
