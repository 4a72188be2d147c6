/*
 * Collects the layers of a held frame until it is clear whether one untouched NV12 picture makes
 * up the whole of it. After begin, each layer goes through hold; at the end takeWholePicture
 * either hands out that picture or changes nothing, and release then returns the layers for normal
 * drawing.
 */
#include "YuvResultHold.h"

#include "gpu/GPUFrame.h"

#include <cmath>

bool YuvResultHold::begin()
{
    m_layers.clear();
    m_holding = m_allowed && m_canCopyImages;
    return m_holding;
}

void YuvResultHold::hold(const LayerDrawParams &p)
{
    // An opaque picture over the whole frame replaces everything drawn before it.
    if (isWholeFramePicture(p))
        m_layers.clear();
    m_layers.push_back(p);
}

const GPUFrame *YuvResultHold::takeWholePicture()
{
    // Any layer held after the picture makes the count 2, so an overlay rules out the shortcut.
    if (!m_holding || m_layers.size() != 1 || !isWholeFramePicture(m_layers.front()))
        return nullptr;
    // Read before the clear destroys the layer; the frame itself is not owned here.
    const GPUFrame *picture = m_layers.front().frame;
    m_holding = false;
    m_layers.clear();
    return picture;
}

std::vector<LayerDrawParams> YuvResultHold::release()
{
    m_holding = false;
    std::vector<LayerDrawParams> layers = std::move(m_layers);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    m_layers.clear();
    return layers;
}

bool YuvResultHold::isWholeFramePicture(const LayerDrawParams &p)
{
    constexpr double kEdge = 1e-6;
    const GPUFrame *frame = p.frame;
    if (!frame || !frame->isNV12 || !frame->texture || !frame->uvTexture || p.cropWidth > 0.0 || p.cropHeight > 0.0)
        return false;
    // Decoder padding beside the picture would need the region the shader clamps to.
    if ((frame->textureWidth > 0 && frame->textureWidth != frame->width)
        || (frame->textureHeight > 0 && frame->textureHeight != frame->height))
        return false;
    return std::abs(p.x) < kEdge && std::abs(p.y) < kEdge && std::abs(p.width - 1.0) < kEdge
        && std::abs(p.height - 1.0) < kEdge && p.rotation == 0.0f && p.opacity >= 1.0f
        && std::abs(p.zoomFactor - 1.0f) < 0.0001f && !p.mirrorHorizontal && p.blurAmount <= 0.001f
        && p.motionBlurAmount <= 0.001f && p.cornerRadius <= 0.001;
}
