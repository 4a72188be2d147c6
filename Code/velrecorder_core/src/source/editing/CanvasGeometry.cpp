/*
 * Turns a layer's stored regions into rectangles and derives canvas sizes from them, with no state
 * of its own. Both region functions fall back to the whole video, so an empty region means "not
 * set".
 */
#include "editing/CanvasGeometry.h"

#include "editing/EditEnums.h"

namespace CanvasGeometry {

QRect captureRect(const LayerProperties &layer)
{
    if (layer.screenCaptureMode != 0 && !layer.orginSourceRegion.isEmpty())
        return layer.orginSourceRegion;
    return QRect(QPoint(0, 0), layer.videoSize);
}

QRect cropSource(const LayerProperties &layer)
{
    if (!layer.sourceRegion.isEmpty())
        return layer.sourceRegion;
    return QRect(QPoint(0, 0), layer.videoSize);
}

QRect cropInCapture(const LayerProperties &layer)
{
    // Subtracts the capture's origin: a crop at (300, 250) in a region recorded from (200, 200)
    // becomes (100, 50).
    return cropSource(layer).translated(-captureRect(layer).topLeft());
}

namespace {

// The box of aspect num:den that fills `origin` on its full width or its full height.
QSize fitRatio(const QSize &origin, int num, int den)
{
    const int w = origin.width();
    const int h = origin.height();
    // Multiplying before dividing keeps the integer precision. For 4:3 in 1000x900 the full height
    // would need a width of 1200, so the width limits and the box is 1000x750; 9:16 in 1920x1080
    // gives 607x1080.
    if (w < h * num / den)
        return QSize(w, w * den / num);
    return QSize(h * num / den, h);
}

} // namespace

std::optional<QSize> sizeForRatio(int type, const QSize &origin, const QList<LayerProperties> &layers)
{
    switch (type) {
    case EditEnums::OriginalSize: {
        QSize size = origin;
        for (const LayerProperties &layer : layers) {
            if (layer.layerType == 0)
                size = cropSource(layer).size();
        }
        return size;
    }
    case EditEnums::Ratio16_9:
        return fitRatio(origin, 16, 9);
    case EditEnums::Ratio9_16:
        return fitRatio(origin, 9, 16);
    case EditEnums::Ratio4_3:
        return fitRatio(origin, 4, 3);
    case EditEnums::Ratio3_4:
        return fitRatio(origin, 3, 4);
    case EditEnums::Ratio1_1:
        return fitRatio(origin, 1, 1);
    case EditEnums::Ratio4_5:
        return fitRatio(origin, 4, 5);
    default:
        return std::nullopt;
    }
}

} // namespace CanvasGeometry
