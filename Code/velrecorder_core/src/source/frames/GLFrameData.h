#pragma once

#include "FrameData.h"
#include "GLPresentedTexture.h"

#include <memory>

// A frame whose pixels are a texture in Qt's global share group (platform "gl"). The frame keeps
// the texture from being reused while it lives; a reader calls waitForGpu() in its own context
// before sampling.
class VELRECORDER_CORE_EXPORT GLFrameData : public FrameData
{
    Q_OBJECT
public:
    // Takes size from the texture; textureFormat is BGRA8.
    explicit GLFrameData(std::shared_ptr<const GLPresentedTexture> texture, QObject *parent = nullptr);
    ~GLFrameData() override;

    const std::shared_ptr<const GLPresentedTexture> &presentedTexture() const { return m_texture; }
    GLuint textureId() const { return m_texture ? m_texture->texture : 0; }
    GLsync fence() const { return m_texture ? m_texture->fence : nullptr; }
    bool waitForGpu() const { return m_texture && m_texture->waitForGpu(); }

    // The GL texture name as a pointer.
    void *nativeTexture() const override;
    QString platform() const override;

private:
    std::shared_ptr<const GLPresentedTexture> m_texture;
};
