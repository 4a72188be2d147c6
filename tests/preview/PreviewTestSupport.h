#pragma once

#include "../compositor/CompositorTestSupport.h"
#include "gpu/GLOffscreenContext.h"
#include "frames/GLPresentedTexture.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QTest>
#include <QThread>

#include <memory>

// The picture of a "data:image/png;base64," URL, as the facade hands out stills.
inline QImage imageOfDataUrl(const QString &url)
{
    const QString prefix = QStringLiteral("data:image/png;base64,");
    if (!url.startsWith(prefix))
        return {};
    return QImage::fromData(QByteArray::fromBase64(url.mid(prefix.size()).toLatin1()), "PNG");
}

// Reads a presented texture back on a context of the test's own (tests only: the product never
// reads a composed picture back to show it).
class TextureReader
{
public:
    QImage read(const GLPresentedTexture &texture)
    {
        if (!m_context.isCreated() && !m_context.create(QStringLiteral("[Test]")))
            return {};
        if (!m_context.makeCurrent())
            return {};
        QOpenGLExtraFunctions *f = m_context.functions();
        texture.waitForGpu();
        GLuint fbo = 0;
        f->glGenFramebuffers(1, &fbo);
        f->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.texture, 0);
        QImage image(texture.size, QImage::Format_RGBA8888);
        f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        f->glReadPixels(0, 0, image.width(), image.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
        f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        f->glDeleteFramebuffers(1, &fbo);
        m_context.doneCurrent();
        return image;
    }

    // A texture of the share group with the picture's pixels and a fence, as the compositor
    // presents its pictures.
    std::shared_ptr<GLPresentedTexture> make(const QImage &picture)
    {
        if (!m_context.isCreated() && !m_context.create(QStringLiteral("[Test]")))
            return nullptr;
        if (!m_context.makeCurrent())
            return nullptr;
        const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
        QOpenGLExtraFunctions *f = m_context.functions();
        // The last reference may go on Qt Quick's render thread, where its own context is current.
        QThread *owner = QThread::currentThread();
        auto texture = std::shared_ptr<GLPresentedTexture>(new GLPresentedTexture, [this, owner](GLPresentedTexture *t) {
            if (QThread::currentThread() == owner)
                m_context.makeCurrent();
            delete t;
        });
        texture->size = rgba.size();
        f->glGenTextures(1, &texture->texture);
        f->glBindTexture(GL_TEXTURE_2D, texture->texture);
        f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba.width(), rgba.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                        rgba.constBits());
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        f->glBindTexture(GL_TEXTURE_2D, 0);
        texture->fence = f->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        f->glFlush();
        m_context.doneCurrent();
        return texture;
    }

private:
    GLOffscreenContext m_context;
};

// Share of near-white pixels in the centre quarter of a picture.
inline double whiteShare(const QImage &image)
{
    const QRect centre(image.width() * 3 / 8, image.height() * 3 / 8, image.width() / 4, image.height() / 4);
    int white = 0;
    int all = 0;
    for (int y = centre.top(); y <= centre.bottom(); y += 2) {
        for (int x = centre.left(); x <= centre.right(); x += 2) {
            const QRgb p = image.pixel(x, y);
            white += qRed(p) > 235 && qGreen(p) > 235 && qBlue(p) > 235 ? 1 : 0;
            ++all;
        }
    }
    return all ? double(white) / all : 0.0;
}
