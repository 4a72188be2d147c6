/*
 * Builds and tears down GPU pictures. One path wraps textures handed in by the caller and leaves
 * ownsTexture false; the other allocates a luma and a chroma texture, passes them through the same
 * wrappers, then marks them as owned and attaches a framebuffer to each. The two-texture wrapper
 * calls the single-texture one, which checks the luma texture and the allocated size for both.
 * release() uses ownsTexture and context to decide what to delete, then resets the handles, and
 * the destructor runs it too.
 */
#include "gpu/GPUFrame.h"

#include <QDebug>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

GPUFrame::~GPUFrame()
{
    release();
}

void GPUFrame::release()
{
    QOpenGLContext *current = QOpenGLContext::currentContext();
    // Borrowed textures do not count here, so a wrapped frame without framebuffers can be released
    // with no current context and no warning.
    const bool hasGlObjects = yFbo || uvFbo || (ownsTexture && (texture || uvTexture));
    if (hasGlObjects && !current) {
        qWarning() << "[GL] GPUFrame released without a current context; its GL objects leak";
    } else if (hasGlObjects) {
        QOpenGLExtraFunctions *f = current->extraFunctions();
        // Framebuffers are not shared between contexts: only the one that made them frees them.
        if (current == context) {
            if (yFbo)
                f->glDeleteFramebuffers(1, &yFbo);
            if (uvFbo)
                f->glDeleteFramebuffers(1, &uvFbo);
        }
        if (ownsTexture) {
            if (texture)
                f->glDeleteTextures(1, &texture);
            if (uvTexture)
                f->glDeleteTextures(1, &uvTexture);
        }
    }
    // The handles are zeroed on every path, so a second release(), such as the destructor's after
    // an explicit call, finds nothing to delete. timestampMs and presentationTimeMs keep their
    // values.
    yFbo = uvFbo = 0;
    texture = uvTexture = 0;
    context = nullptr;
    isNV12 = false;
    yuvMatrix = Bt709;
    yuvFullRange = false;
    kind = 0;
    width = height = 0;
    textureWidth = textureHeight = 0;
    ownsTexture = false;
}

GPUFramePtr createFrameFromTexture(GLuint texture, int textureWidth, int textureHeight, int width, int height)
{
    if (!texture || textureWidth <= 0 || textureHeight <= 0)
        return nullptr;
    auto frame = std::make_unique<GPUFrame>();
    frame->kind = 1;
    frame->texture = texture;
    frame->textureWidth = textureWidth;
    frame->textureHeight = textureHeight;
    frame->width = width;
    frame->height = height;
    frame->context = QOpenGLContext::currentContext();
    return frame;
}

GPUFramePtr createFrameFromNV12Textures(GLuint yTexture, GLuint uvTexture, int textureWidth, int textureHeight,
                                        int width, int height)
{
    if (!uvTexture)
        return nullptr;
    GPUFramePtr frame = createFrameFromTexture(yTexture, textureWidth, textureHeight, width, height);
    if (frame) {
        frame->uvTexture = uvTexture;
        frame->isNV12 = true;
    }
    return frame;
}

// Returns 0 when the driver reports the framebuffer incomplete. Framebuffer 0 is bound on exit, so
// a binding the caller had before does not survive.
static GLuint makePlaneTarget(QOpenGLExtraFunctions *f, GLuint texture, const char *plane)
{
    GLuint fbo = 0;
    f->glGenFramebuffers(1, &fbo);
    f->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (f->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        qWarning() << "Failed to create" << plane << "plane render target for NV12 texture";
        f->glDeleteFramebuffers(1, &fbo);
        fbo = 0;
    }
    f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return fbo;
}

GPUFramePtr createNV12Frame(int width, int height)
{
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    if (!ctx || width <= 0 || height <= 0)
        return nullptr;
    QOpenGLExtraFunctions *f = ctx->extraFunctions();
    GLuint tex[2] = {0, 0};
    f->glGenTextures(2, tex);
    // Halving rounds up so that odd sizes keep chroma for their last column and row: 1921x1081
    // gives 961x541.
    const int cw = (width + 1) / 2;
    const int ch = (height + 1) / 2;
    f->glBindTexture(GL_TEXTURE_2D, tex[0]);
    f->glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    f->glBindTexture(GL_TEXTURE_2D, tex[1]);
    f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, cw, ch, 0, GL_RG, GL_UNSIGNED_BYTE, nullptr);
    f->glBindTexture(GL_TEXTURE_2D, 0);
    if (f->glGetError() != GL_NO_ERROR) {
        qWarning() << "Failed to create NV12 texture:" << width << "x" << height;
        f->glDeleteTextures(2, tex);
        return nullptr;
    }
    GPUFramePtr frame = createFrameFromNV12Textures(tex[0], tex[1], width, height, width, height);
    // The wrappers leave ownsTexture false; without this line release() would not delete the two
    // textures made above.
    frame->ownsTexture = true;
    frame->yFbo = makePlaneTarget(f, tex[0], "Y");
    frame->uvFbo = makePlaneTarget(f, tex[1], "UV");
    qDebug() << "Created NV12 texture:" << width << "x" << height;
    return frame;
}
