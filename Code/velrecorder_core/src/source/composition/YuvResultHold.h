#pragma once

#include "LayerDrawParams.h"

#include <vector>

struct GPUFrame;

// A begun frame held back, undrawn, while it may still turn out to be exactly one YUV picture
// (opaque, covering the whole frame unturned, uncropped, unzoomed, with nothing drawn over it):
// such a frame is handed out as the picture's planes instead of being drawn.
class YuvResultHold
{
public:
    void setAllowed(bool allowed) { m_allowed = allowed; }
    // The context can copy texture images; without that nothing is held back.
    void setCanCopyImages(bool canCopy) { m_canCopyImages = canCopy; }

    // Starts a frame: true when it is held back, false when it is to be drawn now.
    bool begin();
    bool isHolding() const { return m_holding; }
    // Keeps a layer of the held frame for later.
    void hold(const LayerDrawParams &params);
    // The picture the held frame consists of, when it is one; the frame is then no longer held.
    // Null, and nothing changed, otherwise.
    const GPUFrame *takeWholePicture();
    // Stops holding; the layers held back, to be drawn in order.
    std::vector<LayerDrawParams> release();

private:
    // The layer is a YUV picture that alone makes up the whole frame, as it is.
    static bool isWholeFramePicture(const LayerDrawParams &params);

    bool m_allowed = false;
    bool m_canCopyImages = false;
    bool m_holding = false;
    std::vector<LayerDrawParams> m_layers;
};
