/*
 * Turns the image files of a cursor style into mipmapped textures and answers which texture and
 * hot spot to draw for a cursor type. load() clears the former style, uploads the arrow and queues
 * the other paths; find() takes a type out of the queue when it is first asked for and falls back
 * to the arrow. Textures can be deleted only through release(), as there is no destructor holding
 * a context to do it.
 */
#include "GLCursorImages.h"

#include "gpu/GLTextureUpload.h"

#include <QDebug>
#include <QImage>
#include <QOpenGLExtraFunctions>

bool GLCursorImages::loadOne(QOpenGLExtraFunctions *f, CursorImageType type, const QString &path)
{
    if (path.isEmpty())
        return false;
    QImage image(path);
    if (image.isNull()) {
        qWarning() << "[GL] 无法加载光标:" << path << "类型" << int(type);
        return false;
    }
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const GLuint tex = uploadArgb32Texture(f, argb);
    if (tex) {
        // Cursor images are drawn from a few times smaller to larger than they are; without
        // the smaller levels a shrunk cursor samples every few texels and its edges break up.
        // The levels are made here rather than by glGenerateMipmap: a software renderer
        // compiles a blit program for that, which cost the editor a tenth of a second at start.
        f->glBindTexture(GL_TEXTURE_2D, tex);
        f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        QImage level = argb;
        // Halves each side, rounding down but never below 1, until the level is 1x1: 32x20 gives
        // 16x10, 8x5, 4x2, 2x1 and 1x1. The chain has to be complete, or the mipmap filter set
        // below makes the texture unusable.
        for (int index = 1; level.width() > 1 || level.height() > 1; ++index) {
            level = level.scaled(qMax(1, level.width() / 2), qMax(1, level.height() / 2), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32);
            // The row length is counted in pixels, hence the division by the 4 bytes of each.
            f->glPixelStorei(GL_UNPACK_ROW_LENGTH, int(level.bytesPerLine() / 4));
            f->glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA8, level.width(), level.height(), 0, GL_BGRA,
                            GL_UNSIGNED_BYTE, level.constBits());
        }
        // This setting belongs to the context, not the texture; left set, it would skew later
        // uploads.
        f->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        f->glBindTexture(GL_TEXTURE_2D, 0);
    }
    if (!tex || f->glGetError() != GL_NO_ERROR) {
        qWarning() << "[GL] 光标纹理创建失败 类型" << int(type);
        if (tex)
            f->glDeleteTextures(1, &tex);
        return false;
    }
    // The type's former texture is deleted only once the new one is ready, so a failed load keeps
    // the old picture.
    auto it = m_images.find(type);
    if (it != m_images.end())
        f->glDeleteTextures(1, &it->second.texture);
    m_images[type] = {tex, argb.size()};
    return true;
}

void GLCursorImages::release(QOpenGLExtraFunctions *f)
{
    for (auto &entry : m_images)
        f->glDeleteTextures(1, &entry.second.texture);
    m_images.clear();
    m_pending.clear();
    m_loaded = false;
}

bool GLCursorImages::load(QOpenGLExtraFunctions *f, const CursorImagePaths &paths)
{
    // Done before any check, so a failed load shows nothing of the previous style and isLoaded()
    // stays false.
    release(f);
    m_styleId = paths.styleId;
    if (paths.arrowPath.isEmpty()) {
        qWarning() << "[GL] 光标路径无效，需设置 arrowPath";
        return false;
    }
    if (!loadOne(f, CursorImageType::Arrow, paths.arrowPath)) {
        qWarning() << "[GL] 加载 Arrow 光标失败:" << paths.arrowPath;
        return false;
    }
    static const int order[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 11, 12};
    for (int t : order) {
        const auto type = CursorImageType(t);
        const QString path = paths.pathForType(type);
        // A type that shares the arrow's file is not queued; find() reaches the arrow's texture
        // for it without a second decode.
        if (!path.isEmpty() && path != paths.arrowPath)
            m_pending[type] = path;
    }
    m_loaded = true;
    qDebug() << "[GL] 光标加载完成" << m_images.size() + m_pending.size() << "种";
    return true;
}

// The pointer leads into a std::map, whose entries stay in place when others are added, so it
// holds across later find() calls until load() or release().
const GLCursorImages::Image *GLCursorImages::find(QOpenGLExtraFunctions *f, CursorImageType type)
{
    const auto pending = m_pending.find(type);
    if (pending != m_pending.end()) {
        const QString path = pending->second;
        // Tried once: a picture that fails keeps falling back to the arrow without a new try.
        m_pending.erase(pending);
        if (!loadOne(f, type, path))
            qDebug() << "[GL] 光标类型" << int(type) << "加载失败，将使用 Arrow 图片";
    }
    auto it = m_images.find(type);
    if (it == m_images.end())
        it = m_images.find(CursorImageType::Arrow);
    return it == m_images.end() ? nullptr : &it->second;
}

// A text cursor drawn 40 pixels high has its hot spot on the left edge, 20 pixels down.
QPointF GLCursorImages::hotSpot(CursorImageType type) const
{
    switch (type) {
    case CursorImageType::Pointer:
        return m_styleId == QLatin1String("000") ? QPointF(0.428, 0.09) : QPointF(0.0, 0.0);
    case CursorImageType::Text:
        return {0.0, 0.5};
    case CursorImageType::Cross:
    case CursorImageType::SizeNS:
    case CursorImageType::SizeWE:
    case CursorImageType::SizeNWSE:
    case CursorImageType::SizeNESW:
    case CursorImageType::SizeAll:
    case CursorImageType::No:
        return {0.5, 0.5};
    default:
        return {0.0, 0.0};
    }
}
