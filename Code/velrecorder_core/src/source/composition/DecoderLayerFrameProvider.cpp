/*
 * Hands the compositor the layers of a DecoderManager, bottom to top, decoding each visible one up
 * to the asked time.
 */
#include "composition/DecoderLayerFrameProvider.h"

#include "composition/DecoderManager.h"

#include <algorithm>

DecoderLayerFrameProvider::DecoderLayerFrameProvider(DecoderManager *manager)
    : m_manager(manager)
{
}

QList<LayerFrame> DecoderLayerFrameProvider::collectLayerFrames(int64_t timeMs)
{
    QList<LayerFrame> result;
    // Sorts a copy, so the manager keeps its project order; the stable sort keeps that order among
    // layers with equal zIndex.
    QList<LayerVideoSource *> ordered = m_manager->sources;
    std::stable_sort(ordered.begin(), ordered.end(), [](const LayerVideoSource *a, const LayerVideoSource *b) {
        return a->properties.zIndex < b->properties.zIndex;
    });
    for (LayerVideoSource *source : ordered) {
        if (!source->properties.isVisible)
            continue;
        // The frame stays owned by the source; the result only borrows the pointer.
        if (readLayerGPUFrame(m_manager, source, timeMs) && source->currentFrame)
            result.append(LayerFrame { source->properties, source->currentFrame.get() });
    }
    return result;
}

const QList<LayerVideoSource *> &DecoderLayerFrameProvider::layers() const
{
    return m_manager->sources;
}
