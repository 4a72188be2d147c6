#pragma once

#include "velrecorder_core_global.h"
#include "project/CameraClip.h"

#include <QPointF>
#include <QRectF>
#include <QSize>

#include <optional>

// The placement rules of the camera overlay, shared by the camera clips, the editing metadata
// and the layer manager. Rectangles and points are fractions of the canvas.

// Top-left corner that puts a w × h overlay flush at the edge or centre named by type;
// (-1, -1) for Custom or an unknown type. Sides above 1 count as 1.
VELRECORDER_CORE_EXPORT QPointF cameraPositionForPosType(int type, double w, double h);

// The overlay resized to `percent` of the canvas's shorter side on a canvas of `reference`
// pixels (square when the reference is unknown), re-placed for type unless it is Custom.
// Nothing when the overlay already has that size.
VELRECORDER_CORE_EXPORT std::optional<QRectF> cameraRectForSize(const QSize &reference,
                                                                 const QRectF &current, int type,
                                                                 int percent);

// The canvas aspect ratio used by the rules: width / height in single precision, or 1.
VELRECORDER_CORE_EXPORT float cameraReferenceAspect(const QSize &reference);
