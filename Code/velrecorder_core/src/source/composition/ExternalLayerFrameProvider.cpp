/*
 * Passes on frames the caller already holds, filtered and sorted from its list anew on each call.
 * The list is kept by pointer, so it has to outlive its use here; a null list gives no layers.
 */
#include "composition/ExternalLayerFrameProvider.h"

#include <algorithm>

ExternalLayerFrameProvider::ExternalLayerFrameProvider(const QList<LayerFrame> *inputs)
    : m_inputs(inputs)
{
    if (!m_inputs)
        return;
    // Properties are taken once, here: later edits to the list reach collectLayerFrames() but not
    // layers().
    for (const LayerFrame &entry : *m_inputs) {
        auto *source = new LayerVideoSource;
        source->properties = entry.properties;
        m_layers.append(source);
    }
}

ExternalLayerFrameProvider::~ExternalLayerFrameProvider()
{
    qDeleteAll(m_layers);
}

QList<LayerFrame> ExternalLayerFrameProvider::collectLayerFrames(int64_t)
{
    QList<LayerFrame> result;
    if (!m_inputs)
        return result;
    for (const LayerFrame &entry : *m_inputs) {
        if (entry.properties.isVisible && entry.frame)
            result.append(entry);
    }
    // Stable, so entries with equal zIndex keep the caller's order.
    std::stable_sort(result.begin(), result.end(), [](const LayerFrame &a, const LayerFrame &b) {
        return a.properties.zIndex < b.properties.zIndex;
    });
    return result;
}
