/*
 * Frees a presented picture's GL objects on whichever thread drops the last reference, and lets
 * readers queue a GPU wait on its fence. Deleting needs a current context, so the destructor tries
 * the thread's own first and a temporary one second.
 */
#include "GLPresentedTexture.h"

#include "gpu/GLOffscreenContext.h"

#include <QCoreApplication>
#include <QDebug>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QThread>

GLPresentedTexture::~GLPresentedTexture()
{
    if (!texture && !fence)
        return;
    const auto release = [this](QOpenGLExtraFunctions *f) {
        if (fence)
            f->glDeleteSync(fence);
        if (texture)
            f->glDeleteTextures(1, &texture);
        if (uvTexture)
            f->glDeleteTextures(1, &uvTexture);
    };
    if (QOpenGLContext *current = QOpenGLContext::currentContext()) {
        release(current->extraFunctions());
        return;
    }
    // The GUI thread (an item or a queued frame let go last) borrows a context of the share group.
    QCoreApplication *app = QCoreApplication::instance();
    // Other threads get no temporary context: creating one there would block on the GUI thread.
    if (app && QThread::currentThread() == app->thread() && QOpenGLContext::globalShareContext()) {
        GLOffscreenContext context;
        if (context.create(QStringLiteral("[GL]"))) {
            release(context.functions());
            context.functions()->glFlush();
            context.doneCurrent();
            return;
        }
    }
    qWarning() << "[GL] presented texture released without a current context; it leaks";
}

bool GLPresentedTexture::waitForGpu() const
{
    QOpenGLContext *current = QOpenGLContext::currentContext();
    if (!current || !texture)
        return false;
    // Without a fence there is nothing to wait for, so the answer is still true.
    if (fence)
        current->extraFunctions()->glWaitSync(fence, 0, GL_TIMEOUT_IGNORED);
    return true;
}
