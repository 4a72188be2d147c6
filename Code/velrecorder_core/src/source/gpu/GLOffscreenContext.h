#pragma once

#include "velrecorder_core_global.h"

#include <QString>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLExtraFunctions;

// An OpenGL 3.3 core context of Qt's global share group on an offscreen surface, for work off
// the screen (compositing, frame conversion). The surface is made and deleted on the GUI
// thread, as Qt requires; the context may be used by one thread at a time.
class VELRECORDER_CORE_EXPORT GLOffscreenContext
{
public:
    GLOffscreenContext() = default;
    ~GLOffscreenContext();
    GLOffscreenContext(const GLOffscreenContext &) = delete;
    GLOffscreenContext &operator=(const GLOffscreenContext &) = delete;

    // Makes surface and context and leaves the context current; false with a log line under
    // `logPrefix` ("[GL]") when either fails.
    bool create(const QString &logPrefix);
    bool isCreated() const { return m_context != nullptr; }
    bool makeCurrent();
    void doneCurrent();

    QOpenGLContext *context() const { return m_context; }
    QOpenGLExtraFunctions *functions() const { return m_functions; }
    QString vendor() const { return m_vendor; }
    QString renderer() const { return m_renderer; }
    // Mesa's llvmpipe (or another CPU rasteriser) is drawing.
    bool isSoftwareRenderer() const;

private:
    void destroy();

    QOffscreenSurface *m_surface = nullptr;
    QOpenGLContext *m_context = nullptr;
    QOpenGLExtraFunctions *m_functions = nullptr;
    QString m_vendor;
    QString m_renderer;
};
