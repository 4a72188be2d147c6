/*
 * Builds an OpenGL 3.3 core context with its offscreen surface and tears both down again. create()
 * has the GUI thread make the surface, then creates the context on the calling thread and reads
 * its function table and driver names. Each failure after the surface exists goes through
 * destroy(), so a failed create() can be tried again.
 */
#include "gpu/GLOffscreenContext.h"

#include <QCoreApplication>
#include <QDebug>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QThread>

namespace {
QSurfaceFormat contextFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    return format;
}
} // namespace

GLOffscreenContext::~GLOffscreenContext()
{
    destroy();
}

void GLOffscreenContext::destroy()
{
    // Releases the context before deleting it, but leaves a different current context alone.
    if (m_context && QOpenGLContext::currentContext() == m_context)
        m_context->doneCurrent();
    delete m_context;
    m_context = nullptr;
    m_functions = nullptr;
    // The surface belongs to the GUI thread; let it go there.
    if (m_surface) {
        if (QThread::currentThread() == m_surface->thread())
            delete m_surface;
        else
            m_surface->deleteLater();
        m_surface = nullptr;
    }
}

bool GLOffscreenContext::create(const QString &logPrefix)
{
    // A repeated call keeps the existing context and merely makes it current.
    if (m_context)
        return makeCurrent();
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        qWarning().noquote() << logPrefix << "没有应用程序对象，无法创建 OpenGL 上下文";
        return false;
    }
    auto makeSurface = [this] {
        m_surface = new QOffscreenSurface;
        m_surface->setFormat(contextFormat());
        m_surface->create();
    };
    // A blocking queued call to one's own thread would deadlock, hence the direct call. From other
    // threads the GUI event loop must be running, or this waits forever.
    if (QThread::currentThread() == app->thread())
        makeSurface();
    else
        QMetaObject::invokeMethod(app, makeSurface, Qt::BlockingQueuedConnection);
    if (!m_surface->isValid()) {
        qWarning().noquote() << logPrefix << "离屏表面创建失败";
        destroy();
        return false;
    }

    QOpenGLContext *share = QOpenGLContext::globalShareContext();
    if (!share)
        qWarning().noquote() << logPrefix << "未设置 Qt::AA_ShareOpenGLContexts，合成结果无法与其他上下文共享";
    m_context = new QOpenGLContext;
    m_context->setFormat(contextFormat());
    // Sharing has to be set before create(). A null share still gives a working context, but its
    // textures stay private to it.
    m_context->setShareContext(share);
    if (!m_context->create() || !makeCurrent()) {
        qWarning().noquote() << logPrefix << "OpenGL 3.3 上下文创建失败";
        destroy();
        return false;
    }
    const QSurfaceFormat got = m_context->format();
    // The driver may grant less than was requested; 3.3 becomes 33, so 3.2 is turned down and 4.6
    // passes.
    if (got.majorVersion() * 10 + got.minorVersion() < 33) {
        qWarning().noquote() << logPrefix << "OpenGL 版本过低:" << got.majorVersion() << "." << got.minorVersion();
        destroy();
        return false;
    }
    // The table belongs to the context, which is why destroy() clears the pointer without deleting
    // it.
    m_functions = m_context->extraFunctions();
    m_vendor = QString::fromLatin1(reinterpret_cast<const char *>(m_functions->glGetString(GL_VENDOR)));
    m_renderer = QString::fromLatin1(reinterpret_cast<const char *>(m_functions->glGetString(GL_RENDERER)));
    return true;
}

bool GLOffscreenContext::makeCurrent()
{
    if (!m_context || !m_surface)
        return false;
    // Skips a needless switch when this context is already current.
    if (QOpenGLContext::currentContext() == m_context)
        return true;
    return m_context->makeCurrent(m_surface);
}

void GLOffscreenContext::doneCurrent()
{
    if (m_context && QOpenGLContext::currentContext() == m_context)
        m_context->doneCurrent();
}

// Goes by the renderer string read in create(), so it answers false before that.
bool GLOffscreenContext::isSoftwareRenderer() const
{
    return m_renderer.contains(QLatin1String("llvmpipe"), Qt::CaseInsensitive)
        || m_renderer.contains(QLatin1String("softpipe"), Qt::CaseInsensitive)
        || m_renderer.contains(QLatin1String("swrast"), Qt::CaseInsensitive);
}
