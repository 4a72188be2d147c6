/*
 * Paints subtitle text into an image and uploads it to a texture that the compositor then draws.
 * initialize() has to run before upload() and measure(), which otherwise return false or an empty
 * size; release() undoes it, font included, and allows a new initialize(). The painter reports the
 * region it covered, and that region sets how large the texture must be.
 */
#include "GLSubtitleOverlay.h"

#include "gpu/GLTextureUpload.h"

#include <QDebug>
#include <QFontDatabase>
#include <QOpenGLExtraFunctions>

void GLSubtitleOverlay::initialize(const QString &fontPath)
{
    if (m_initialized)
        return;
    if (!fontPath.isEmpty() && m_fontId < 0) {
        m_fontId = QFontDatabase::addApplicationFont(fontPath);
        if (m_fontId >= 0)
            qDebug() << "[GL] 字体已加载:" << fontPath;
        else
            qWarning() << "[GL] 加载字体失败:" << fontPath;
    }
    m_textureSize = QSize();
    m_initialized = true;
    qDebug() << "[GL] 字幕渲染器就绪";
}

void GLSubtitleOverlay::release(QOpenGLExtraFunctions *f)
{
    if (m_texture)
        f->glDeleteTextures(1, &m_texture);
    m_texture = 0;
    m_textureSize = QSize();
    m_image = QImage();
    if (m_fontId >= 0)
        QFontDatabase::removeApplicationFont(m_fontId);
    // A negative id lets the next initialize() register a font again.
    m_fontId = -1;
    m_painter = SubtitleTextPainter();
    m_initialized = false;
}

bool GLSubtitleOverlay::upload(QOpenGLExtraFunctions *f, const SubtitleDrawParams &params, const QSize &canvas,
                               QRect *region)
{
    if (!m_initialized || params.text.isEmpty())
        return false;
    if (!m_painter.paint(params, canvas, region, &m_image))
        return false;
    const QSize need = region->size();
    // The texture grows on each axis and does not shrink until release(): after 800x100, a need of
    // 600x200 gives 800x200. The region can thus fill just a part of it.
    if (!m_texture || m_textureSize.width() < need.width() || m_textureSize.height() < need.height()) {
        if (m_texture)
            f->glDeleteTextures(1, &m_texture);
        m_textureSize = m_textureSize.expandedTo(need);
        f->glGenTextures(1, &m_texture);
        f->glBindTexture(GL_TEXTURE_2D, m_texture);
        f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_textureSize.width(), m_textureSize.height(), 0, GL_BGRA,
                        GL_UNSIGNED_BYTE, nullptr);
        f->glBindTexture(GL_TEXTURE_2D, 0);
    }
    uploadArgb32Texture(f, m_image, m_texture);
    return true;
}

QSizeF GLSubtitleOverlay::measure(const QString &text, const QString &fontFamily, float fontSize, bool bold,
                                  bool italic, float maxWidth)
{
    if (!m_initialized || text.isEmpty())
        return {};
    return m_painter.measure(text, fontFamily, fontSize, bold, italic, maxWidth);
}
