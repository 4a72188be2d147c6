#pragma once

#include "velrecorder_core_global.h"

#include <QMatrix4x4>
#include <QRectF>
#include <QSGRenderNode>
#include <QSize>
#include <QtGui/qopengl.h>

#include <atomic>
#include <cstdint>
#include <memory>

class FrameBuffer;
class QOpenGLShaderProgram;
struct GLPresentedTexture;

// Draws the picture of a PreviewOutput as one textured quad with raw OpenGL on Qt Quick's
// render thread. A composed picture is a texture of the share group: the node waits on its fence
// (on the GPU) and samples it, holding its reference until a newer picture arrives at sync. A
// camera buffer is uploaded into the node's own textures (BGRA, or NV12 converted in the shader).
// What it needs of its item is handed over at sync: rendering runs beside the GUI thread, which
// may be destroying the item and its window meanwhile.
class VELRECORDER_CORE_EXPORT GLRenderNode : public QSGRenderNode
{
public:
    GLRenderNode();
    ~GLRenderNode() override;

    // At sync (GUI thread blocked).
    void setTexture(std::shared_ptr<const GLPresentedTexture> texture);
    void setBuffer(std::shared_ptr<const FrameBuffer> buffer);
    void setGeometry(const QRectF &target, const QRectF &source, const QSize &pictureSize);
    void setCornerRadius(float radius) { m_cornerRadius = radius; }
    void setItemSize(const QSizeF &size) { m_itemSize = size; }
    void setDevicePixelRatio(qreal ratio) { m_devicePixelRatio = ratio; }

    StateFlags changedStates() const override;
    void prepare() override;
    void render(const RenderState *state) override;
    void releaseResources() override;
    RenderingFlags flags() const override;
    QRectF rect() const override;

    // Pictures uploaded from CPU memory by any node of the process (camera frames only).
    static int64_t uploads() { return s_uploads.load(); }

private:
    bool initResources();
    void uploadBuffer();
    void freeTextures();

    QSizeF m_itemSize;
    qreal m_devicePixelRatio = 1.0;
    std::shared_ptr<const GLPresentedTexture> m_texture;
    std::shared_ptr<const FrameBuffer> m_buffer;
    bool m_bufferDirty = false;
    QRectF m_target;
    QRectF m_source;
    QSize m_pictureSize;
    QMatrix4x4 m_modelView;
    float m_cornerRadius = 0.0f;

    bool m_initialized = false;
    bool m_failed = false;
    std::unique_ptr<QOpenGLShaderProgram> m_rgbProgram;
    std::unique_ptr<QOpenGLShaderProgram> m_nv12Program;
    std::unique_ptr<QOpenGLShaderProgram> m_copyProgram; // opaque pictures without rounded corners
    std::unique_ptr<QOpenGLShaderProgram> m_nv12OpaqueProgram; // YUV pictures likewise
    GLuint m_vao = 0;
    GLuint m_vbo = 0;
    GLuint m_cpuTexture = 0;   // BGRA, or the luma plane
    GLuint m_cpuChroma = 0;    // NV12 chroma plane
    QSize m_cpuSize;
    bool m_cpuNv12 = false;
    bool m_cpuFullRange = false;
    bool m_showCpu = false;

    static std::atomic<int64_t> s_uploads;
};
