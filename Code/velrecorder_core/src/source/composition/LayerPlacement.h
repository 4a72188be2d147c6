#pragma once

#include "velrecorder_core_global.h"

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <optional>

// Where layers land on the canvas. Rectangles are fractions of the canvas (origin top left),
// crops fractions of the frame.
namespace LayerPlacement {

// The screen picture fitted into the canvas keeping its aspect, centred, shrunk by the padding
// (percent, at most 35). Nothing when the source or the canvas has no usable size.
VELRECORDER_CORE_EXPORT std::optional<QRectF> screenRect(const QSizeF &source, const QSize &canvas,
                                                         int paddingPercent);

// The camera as a square in pixels inside its geometry box, placed in the box by posType.
VELRECORDER_CORE_EXPORT QRectF cameraSquare(const QRectF &geometry, int posType, const QSize &canvas);

// The centred square of a camera frame; nothing when the frame has no size.
VELRECORDER_CORE_EXPORT std::optional<QRectF> cameraCrop(const QSize &frame);

// The point of the camera rectangle (fractions of it) that stays put when it shrinks.
VELRECORDER_CORE_EXPORT QPointF cameraAnchor(int posType);

// The camera rectangle shrunk by 1/zoom around its anchor while a screen is zoomed (zoom > 1).
VELRECORDER_CORE_EXPORT QRectF shrinkCameraForZoom(const QRectF &rect, int posType, float zoom);

} // namespace LayerPlacement
