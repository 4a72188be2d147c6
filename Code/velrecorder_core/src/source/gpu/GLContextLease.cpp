/*
 * Moves a context to the calling thread and parks it without a thread at the end of the scope,
 * even if it was on this thread to begin with. Making it current is left to the holder.
 */
#include "GLContextLease.h"

#include <QDebug>
#include <QOpenGLContext>
#include <QThread>

GLContextLease::GLContextLease(QOpenGLContext *context)
    : m_context(context)
{
    if (!context)
        return;
    QThread *here = QThread::currentThread();
    if (context->thread() != here) {
        // Only a context without a thread may be pulled in by another thread.
        if (context->thread()) {
            qWarning() << "[GL] 上下文仍属于另一个线程";
            return;
        }
        context->moveToThread(here);
    }
    m_held = context->thread() == here;
}

GLContextLease::~GLContextLease()
{
    if (m_held && m_context)
        park(m_context);
}

void GLContextLease::park(QOpenGLContext *context)
{
    if (!context || context->thread() != QThread::currentThread())
        return;
    // Must come before the move, which would otherwise take away a context still current here.
    if (QOpenGLContext::currentContext() == context)
        context->doneCurrent();
    context->moveToThread(nullptr);
}
