/*
 * Wraps a shared presented texture as a frame, copying its size into the base properties.
 */
#include "GLFrameData.h"

#include <cstdint>

GLFrameData::GLFrameData(std::shared_ptr<const GLPresentedTexture> texture, QObject *parent)
    : FrameData(parent)
    , m_texture(std::move(texture))
{
    if (m_texture) {
        setSize(m_texture->size);
        setGeometry(QRect(QPoint(0, 0), m_texture->size));
    }
    // The chroma texture marks a YUV picture; a null texture gives BGRA8 with the size left unset.
    setTextureFormat(m_texture && m_texture->uvTexture ? TextureFormat_NV12 : TextureFormat_BGRA8);
}

GLFrameData::~GLFrameData() = default;

void *GLFrameData::nativeTexture() const
{
    return reinterpret_cast<void *>(static_cast<uintptr_t>(textureId()));
}

QString GLFrameData::platform() const
{
    return QStringLiteral("gl");
}
