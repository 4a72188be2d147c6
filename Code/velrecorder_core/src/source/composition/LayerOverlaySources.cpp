/*
 * Gathers opened layers into value records for the cursor overlay, then lists the addresses of
 * those records, so the vector must outlive the list.
 */
#include "LayerOverlaySources.h"

#include "LayerVideoSource.h"

namespace LayerOverlaySources {

// Null layers are skipped, so a result index need not match its index in `layers`.
std::vector<CursorOverlaySource> fromLayers(const QList<LayerVideoSource *> &layers)
{
    std::vector<CursorOverlaySource> out;
    out.reserve(size_t(layers.size()));
    for (const LayerVideoSource *layer : layers) {
        if (layer)
            out.push_back(CursorOverlaySource{layer->properties, layer->firstFramePtsMs, layer->image});
    }
    return out;
}

CursorOverlay::Sources pointers(const std::vector<CursorOverlaySource> &sources)
{
    CursorOverlay::Sources out;
    out.reserve(qsizetype(sources.size()));
    for (const CursorOverlaySource &s : sources)
        out.append(&s);
    return out;
}

} // namespace LayerOverlaySources
