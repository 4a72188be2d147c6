#include "GLPresentedTexture.h"

#include <QDebug>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

GLPresentedTexture::~GLPresentedTexture()
{
    if (!texture && !fence)
        return;
    QOpenGLContext *current = QOpenGLContext::currentContext();
    if (!current) {
        qWarning() << "[GL] presented texture released without a current context; it leaks";
        return;
    }
    QOpenGLExtraFunctions *f = current->extraFunctions();
    if (fence)
        f->glDeleteSync(fence);
    if (texture)
        f->glDeleteTextures(1, &texture);
}

bool GLPresentedTexture::waitForGpu() const
{
    QOpenGLContext *current = QOpenGLContext::currentContext();
    if (!current || !texture)
        return false;
    if (fence)
        current->extraFunctions()->glWaitSync(fence, 0, GL_TIMEOUT_IGNORED);
    return true;
}
