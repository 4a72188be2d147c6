#pragma once

#include "velrecorder_core_global.h"
#include "project/LayerProperties.h"

#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

// How the editor measures a screen layer and sizes the canvas for an aspect.
namespace CanvasGeometry {

// The captured area in screen pixels: the recorded region of a region or window capture,
// else (and for a region capture that stored none) the whole video.
VELRECORDER_CORE_EXPORT QRect captureRect(const LayerProperties &layer);
// What the layer shows: its crop, or the whole video when it has none.
VELRECORDER_CORE_EXPORT QRect cropSource(const LayerProperties &layer);
// The crop in the coordinates of the captured area.
VELRECORDER_CORE_EXPORT QRect cropInCapture(const LayerProperties &layer);

// The canvas for an aspect type (EditEnums::CanvasRatioType): OriginalSize is the crop of the
// last screen layer (the origin size without one); the ratios are the largest box of that
// aspect inside `origin`, in whole pixels rounded down. Nothing for a type outside 1..7.
VELRECORDER_CORE_EXPORT std::optional<QSize> sizeForRatio(int type, const QSize &origin,
                                                          const QList<LayerProperties> &layers);

} // namespace CanvasGeometry
