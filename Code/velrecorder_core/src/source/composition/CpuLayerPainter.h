#pragma once

#include "project/LayerProperties.h"
#include "velrecorder_core_global.h"

#include <QImage>
#include <QList>

class QPaintDevice;

// The reduced composition used when no GPU compositor is usable: the background stretched over
// the canvas, then each layer at its own geometry with opacity, rotation and rounded corners.
// No padding, fitting, zoom, crop, mirror or shadow.
class VELRECORDER_CORE_EXPORT CpuLayerPainter
{
public:
    struct Layer
    {
        LayerProperties properties;
        QImage image;
    };

    // Paints onto a device of the canvas size. Layers are drawn in zIndex order; hidden layers
    // and layers without a picture are left out.
    static void paint(QPaintDevice *device, const QImage &background, QList<Layer> layers);
};
