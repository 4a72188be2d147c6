#pragma once

#include "CursorOverlay.h"
#include "CursorOverlaySource.h"

#include <QList>

#include <vector>

struct LayerVideoSource;

// The cursor overlay's view of opened layers: record, first-frame time and CPU picture (the
// picture is shared, not copied).
namespace LayerOverlaySources {

std::vector<CursorOverlaySource> fromLayers(const QList<LayerVideoSource *> &layers);
// Pointers into `sources`, valid while it lives unchanged.
CursorOverlay::Sources pointers(const std::vector<CursorOverlaySource> &sources);

} // namespace LayerOverlaySources
