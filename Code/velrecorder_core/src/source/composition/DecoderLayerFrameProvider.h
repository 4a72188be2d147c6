#pragma once

#include "composition/LayerFrameProvider.h"

class DecoderManager;

// Layers decoded by the composer's own DecoderManager (exports). Owns nothing.
class VELRECORDER_CORE_EXPORT DecoderLayerFrameProvider : public LayerFrameProvider
{
public:
    explicit DecoderLayerFrameProvider(DecoderManager *manager);

    // Visible layers by zIndex, each brought to timeMs; invisible layers are not decoded.
    QList<LayerFrame> collectLayerFrames(int64_t timeMs) override;
    const QList<LayerVideoSource *> &layers() const override;

private:
    DecoderManager *m_manager;
};
