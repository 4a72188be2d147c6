#pragma once

#include "frames/GLPresentedTexture.h"
#include "gpu/GPUFrame.h"

#include <QSize>

#include <memory>
#include <vector>

class QOpenGLExtraFunctions;

// The compositor's results: a small ring of textures, each with a fence. A result stays valid
// until its slot comes round again, and a texture that a reader still holds is never written
// again. Needs the compositor's context current for every call that passes the functions, and
// for clear().
class GLPresentationRing
{
public:
    struct Slot
    {
        std::shared_ptr<GLPresentedTexture> texture;
        GPUFramePtr frame;
    };

    // A slot no reader holds, other than the last result's.
    Slot &next();
    // The ring's slot with `texture` at `size`, if any.
    Slot *find(const std::shared_ptr<GLPresentedTexture> &texture, const QSize &size);
    // Gives the slot an RGBA texture of `size`.
    void fitRgba(QOpenGLExtraFunctions *f, Slot &slot, const QSize &size);
    // Takes a free slot and copies the planes of a YUV picture (no padding) into it.
    Slot &copyYuvPicture(QOpenGLExtraFunctions *f, const GPUFrame &picture);
    // Fences what was written to the slot and hands it out as the last result.
    GPUFrame *present(QOpenGLExtraFunctions *f, Slot &slot, bool opaque);

    std::shared_ptr<const GLPresentedTexture> lastPresented() const { return m_lastPresented; }
    // Lets every texture go, to be freed once no reader holds it.
    void clear();

private:
    // Gives the slot luma and chroma textures for a YUV picture of `size`.
    void fitYuv(QOpenGLExtraFunctions *f, Slot &slot, const QSize &size);
    void freeTextures(QOpenGLExtraFunctions *f, Slot &slot);

    std::vector<Slot> m_slots;
    // Textures a full ring gave up while readers still held them; freed once only this holds them.
    std::vector<std::shared_ptr<GLPresentedTexture>> m_retired;
    size_t m_nextSlot = 0;
    std::shared_ptr<const GLPresentedTexture> m_lastPresented;
};
