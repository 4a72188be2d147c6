#pragma once

#include "velrecorder_core_global.h"

#include <QSize>

// Size rules of the composed canvas. Encoders need even sizes; a slow GPU previews big canvases
// at a lower resolution.
namespace ComposeCanvas {

// Each odd dimension grows by one pixel.
VELRECORDER_CORE_EXPORT QSize evenSize(const QSize &size);

// The size a low-end GPU previews a canvas at: within 1920x1080 keeping the aspect, even;
// canvases up to 1920*1080 pixels (or without a usable size) stay as they are.
VELRECORDER_CORE_EXPORT QSize lowEndPreviewSize(const QSize &canvas);

// The pixels a canvas fills when shown fitted (aspect kept) in a view of `view` pixels: the canvas
// scaled down, never up; the canvas itself when the view is empty.
VELRECORDER_CORE_EXPORT QSize shownSize(const QSize &canvas, const QSize &view);

} // namespace ComposeCanvas
