#pragma once

#include <QByteArray>

#include <functional>
#include <QtGui/qopengl.h>

class QOpenGLExtraFunctions;
class QOpenGLShaderProgram;

// std140 image of the TransformCB uniform block shared by the compositor's vertex shader and
// its layer, shadow and cursor shaders.
struct TransformCB
{
    float transform[16];   // column-major: clip = transform * (x, y, z, 1)
    float opacity;
    float padding1[3];
    float zoomCenter[2];
    float zoomFactor;
    float blurAmount;
    float texelSize[2];
    float motionBlurDir[2];
    float motionBlurAmount;
    float cornerRadius;
    float mirrorHorizontal;
    float cornerRectRatio;
    float sourceRegion[4];
    float shadowBlurU;
    float shadowBlurV;
    float padding3[2];
};
static_assert(sizeof(TransformCB) == 160, "TransformCB must match its std140 layout");

struct ClickEffectCB { float progress; float effectType; float padding[2]; };
struct RippleCB { float center[2]; float progress; float aspectRatio; };
struct UVConvertCB { float texelSize[2]; float padding[2]; };

enum UniformBinding : GLuint {
    TransformBinding = 0,
    ClickEffectBinding = 1,
    RippleBinding = 2,
    UVConvertBinding = 3,
};

// Every program, the shared quad and the uniform buffers of the compositor, built from the GLSL
// files in one go. Needs the compositor's context current for create() and destroy().
class GLCompositorPrograms
{
public:
    GLCompositorPrograms() = default;
    ~GLCompositorPrograms();
    GLCompositorPrograms(const GLCompositorPrograms &) = delete;
    GLCompositorPrograms &operator=(const GLCompositorPrograms &) = delete;

    // The shared vertex stage, the quad and the uniform buffers; the others build on it.
    bool createQuad(QOpenGLExtraFunctions *f);
    bool createCompositorPrograms(QOpenGLExtraFunctions *f);
    // BGRA -> NV12 (Y pass, UV pass); needs createQuad.
    bool createNv12Programs();
    void destroy(QOpenGLExtraFunctions *f);

    // Binds the quad and uploads a block into its uniform buffer.
    void bindQuad(QOpenGLExtraFunctions *f) const;
    void upload(QOpenGLExtraFunctions *f, UniformBinding binding, const void *data, int size) const;

    // Layer programs by blur mode: 0 none, 1 directional, 2 radial.
    QOpenGLShaderProgram *rgba[3] = {nullptr, nullptr, nullptr};
    QOpenGLShaderProgram *nv12[3] = {nullptr, nullptr, nullptr};
    // NV12 without blur, zoom, mirror or rounded corners: the same pixels in fewer steps.
    QOpenGLShaderProgram *nv12Plain = nullptr;
    QOpenGLShaderProgram *cursor = nullptr;
    QOpenGLShaderProgram *shadow = nullptr;
    QOpenGLShaderProgram *clickEffect = nullptr;
    QOpenGLShaderProgram *ripple = nullptr;
    QOpenGLShaderProgram *bgraToY = nullptr;
    QOpenGLShaderProgram *bgraToUV = nullptr;

private:
    QOpenGLShaderProgram *link(const char *label, const QByteArray &fragmentSource, bool &ok);
    QByteArray commonWithBlurMode(int mode) const;
    void forEachProgram(const std::function<void(QOpenGLShaderProgram *&)> &fn);

    QByteArray m_common;
    QByteArray m_vertexSource;
    GLuint m_vao = 0;
    GLuint m_vbo = 0;
    GLuint m_ibo = 0;
    GLuint m_ubo[4] = {0, 0, 0, 0};
};
