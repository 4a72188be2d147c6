#include "GLPresentationRing.h"

#include "gpu/GLTextureUpload.h"

#include <QDebug>
#include <QOpenGLExtraFunctions>

#include <algorithm>

namespace {

constexpr int kPresentationRing = 3;
constexpr int kPresentationRingMax = 8;

} // namespace

GLPresentationRing::Slot &GLPresentationRing::next()
{
    // A slot is free when only the ring holds its texture. The ring first grows to its normal
    // size, so a result stays valid for the next endFrame calls too; it grows further only while
    // readers hold every slot.
    m_retired.erase(std::remove_if(m_retired.begin(), m_retired.end(),
                                   [](const std::shared_ptr<GLPresentedTexture> &t) { return t.use_count() == 1; }),
                    m_retired.end());
    const size_t n = m_slots.size();
    if (n >= size_t(kPresentationRing)) {
        for (size_t i = 0; i < n; ++i) {
            const size_t index = (m_nextSlot + i) % n;
            Slot &slot = m_slots[index];
            if (slot.texture.use_count() == 1 && slot.texture != m_lastPresented) {
                m_nextSlot = (index + 1) % n;
                return slot;
            }
        }
    }
    if (n < size_t(kPresentationRingMax)) {
        m_slots.push_back({std::make_shared<GLPresentedTexture>(), nullptr});
        return m_slots.back();
    }
    // Drawing over a picture that a reader may still be showing would show the wrong frame: the
    // oldest slot takes a new texture and its readers keep the old one, freed here once they let
    // it go.
    qWarning() << "[GL] 所有展示纹理仍被占用，最旧的一个换用新纹理";
    Slot &slot = m_slots[m_nextSlot];
    m_nextSlot = (m_nextSlot + 1) % n;
    m_retired.push_back(std::move(slot.texture));
    slot.texture = std::make_shared<GLPresentedTexture>();
    slot.frame.reset();
    return slot;
}

GLPresentationRing::Slot *GLPresentationRing::find(const std::shared_ptr<GLPresentedTexture> &texture,
                                                   const QSize &size)
{
    Slot *found = nullptr;
    for (Slot &s : m_slots) {
        if (texture && s.texture == texture && s.texture->size == size)
            found = &s;
    }
    return found;
}

void GLPresentationRing::freeTextures(QOpenGLExtraFunctions *f, Slot &slot)
{
    slot.frame.reset();
    GLPresentedTexture &tex = *slot.texture;
    for (GLuint *t : {&tex.texture, &tex.uvTexture}) {
        if (*t)
            f->glDeleteTextures(1, t);
        *t = 0;
    }
}

void GLPresentationRing::fitRgba(QOpenGLExtraFunctions *f, Slot &slot, const QSize &size)
{
    GLPresentedTexture &tex = *slot.texture;
    if (tex.size == size && tex.texture && !tex.uvTexture)
        return;
    freeTextures(f, slot);
    tex.texture = makeGLTexture(f, GL_RGBA8, GL_RGBA, size.width(), size.height());
    tex.size = size;
    slot.frame = createFrameFromTexture(tex.texture, tex.size.width(), tex.size.height(), tex.size.width(),
                                        tex.size.height());
}

void GLPresentationRing::fitYuv(QOpenGLExtraFunctions *f, Slot &slot, const QSize &size)
{
    GLPresentedTexture &tex = *slot.texture;
    if (tex.size == size && tex.texture && tex.uvTexture)
        return;
    freeTextures(f, slot);
    const int cw = (size.width() + 1) / 2;
    const int ch = (size.height() + 1) / 2;
    tex.texture = makeGLTexture(f, GL_R8, GL_RED, size.width(), size.height());
    tex.uvTexture = makeGLTexture(f, GL_RG8, GL_RG, cw, ch);
    tex.size = size;
    slot.frame = createFrameFromNV12Textures(tex.texture, tex.uvTexture, size.width(), size.height(), size.width(),
                                             size.height());
}

GLPresentationRing::Slot &GLPresentationRing::copyYuvPicture(QOpenGLExtraFunctions *f, const GPUFrame &picture)
{
    const QSize size(picture.width, picture.height);
    Slot &slot = next();
    fitYuv(f, slot, size);
    GLPresentedTexture &tex = *slot.texture;
    // A copy of the planes, so the layer's picture stays the decoder's to refill while readers
    // keep this one: memory moved, no pixel shaded.
    f->glCopyImageSubData(picture.texture, GL_TEXTURE_2D, 0, 0, 0, 0, tex.texture, GL_TEXTURE_2D, 0, 0, 0, 0,
                          size.width(), size.height(), 1);
    f->glCopyImageSubData(picture.uvTexture, GL_TEXTURE_2D, 0, 0, 0, 0, tex.uvTexture, GL_TEXTURE_2D, 0, 0, 0, 0,
                          (size.width() + 1) / 2, (size.height() + 1) / 2, 1);
    tex.yuvMatrix = picture.yuvMatrix;
    tex.yuvFullRange = picture.yuvFullRange;
    slot.frame->yuvMatrix = picture.yuvMatrix;
    slot.frame->yuvFullRange = picture.yuvFullRange;
    return slot;
}

GPUFrame *GLPresentationRing::present(QOpenGLExtraFunctions *f, Slot &slot, bool opaque)
{
    GLPresentedTexture &tex = *slot.texture;
    if (tex.fence)
        f->glDeleteSync(tex.fence);
    tex.fence = f->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    tex.opaque = opaque;
    f->glFlush();
    m_lastPresented = slot.texture;
    slot.frame->presentationTimeMs = 0.0f;
    return slot.frame.get();
}

void GLPresentationRing::clear()
{
    m_lastPresented.reset();
    m_slots.clear();
    m_retired.clear();
}
