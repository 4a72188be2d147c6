#pragma once

#include "composition/LayerFrameProvider.h"

#include <vector>

// Layers whose pictures the caller decoded and uploaded (the preview). Keeps the caller's list,
// whose frames stay the caller's, and one properties-only source record per entry.
class VELRECORDER_CORE_EXPORT ExternalLayerFrameProvider : public LayerFrameProvider
{
public:
    explicit ExternalLayerFrameProvider(const QList<LayerFrame> *inputs);
    ~ExternalLayerFrameProvider() override;

    // The time is not used: the visible entries with a frame, by zIndex.
    QList<LayerFrame> collectLayerFrames(int64_t timeMs) override;
    const QList<LayerVideoSource *> &layers() const override { return m_layers; }

private:
    const QList<LayerFrame> *m_inputs;
    QList<LayerVideoSource *> m_layers;
};
