#pragma once

#include "velrecorder_core_global.h"

#include <QPointer>

class QOpenGLContext;

// Lends an OpenGL context to the calling thread for a scope: the context moves to this thread
// and becomes current; at the end it is released and left without a thread, so the next
// thread (render thread, peek thread, GUI thread) can take it. Qt refuses to make a context
// current on a thread other than its own, and GLX on two threads at once. The caller
// serialises leases (the preview serialises them with its composer lock).
class VELRECORDER_CORE_EXPORT GLContextLease
{
public:
    explicit GLContextLease(QOpenGLContext *context);
    ~GLContextLease();
    GLContextLease(const GLContextLease &) = delete;
    GLContextLease &operator=(const GLContextLease &) = delete;

    // The context belongs to this thread now (its owner may make it current).
    bool isHeld() const { return m_held; }
    // Leaves a context made on this thread without a thread and not current.
    static void park(QOpenGLContext *context);

private:
    QPointer<QOpenGLContext> m_context;
    bool m_held = false;
};
