/*
 * Picks a capture back-end, starts it and relays its signals as if they were this object's own.
 * Both start methods go through prepare(), which creates the object, copies the settings and
 * connects its signals; m_current then names the running role. Frames pass through
 * onFrameCaptured(), while failures and stops reach slots that either replace the back-end or end
 * the capture through endWith(). Those slots ignore reports while m_switching is set, so code that
 * starts or releases back-ends holds a SwitchGuard.
 */
#include "X11ScreenCapture.h"

#include "X11CompositeCapture.h"
#include "X11ImageCapture.h"
#include "X11ShmCapture.h"
#include "frames/FrameData.h"
#include "platform/DisplaySession.h"
#include "platform/x11/X11Connection.h"

#include <QDebug>

namespace {
// Sets a flag for the length of a scope. It restores the earlier value rather than false, so
// guards can nest: an inner one that ends leaves the flag set for the outer one.
class SwitchGuard
{
public:
    explicit SwitchGuard(bool &flag)
        : m_flag(flag)
        , m_previous(flag)
    {
        m_flag = true;
    }
    ~SwitchGuard() { m_flag = m_previous; }

private:
    bool &m_flag;
    bool m_previous;
};
} // namespace

X11ScreenCapture::X11ScreenCapture(QObject *parent)
    : ScreenCapture(parent)
{
    // A null result, as for Backend_None, is treated by prepare() as a back-end that could not be
    // made.
    m_factory = [](CaptureBackend backend, QObject *owner) -> ScreenCapture * {
        switch (backend) {
        case Backend_Composite:
            return new X11CompositeCapture(owner);
        case Backend_Shm:
            return new X11ShmCapture(owner);
        case Backend_Image:
            return new X11ImageCapture(owner);
        case Backend_None:
            break;
        }
        return nullptr;
    };
    // The image back-end has no precondition here, so startScreen() still tries it when the
    // shared-memory probe says no.
    m_probe = [](CaptureBackend backend) {
        switch (backend) {
        case Backend_Composite:
            return X11CompositeCapture::isAvailable();
        case Backend_Shm:
            return X11ShmCapture::isAvailable();
        default:
            return true;
        }
    };
}

X11ScreenCapture::~X11ScreenCapture()
{
    if (m_capturing)
        stop();
    SwitchGuard guard(m_switching);
    releaseAll();
}

void X11ScreenCapture::setBackendFactory(BackendFactory factory)
{
    m_factory = std::move(factory);
}

void X11ScreenCapture::setBackendProbe(BackendProbe probe)
{
    m_probe = std::move(probe);
}

// Returns a reference to the pointer itself, so that prepare() can fill the slot and release() can
// empty it. Backend_None would land on the image slot; callers pass real roles only.
ScreenCapture *&X11ScreenCapture::slot(CaptureBackend backend)
{
    switch (backend) {
    case Backend_Composite:
        return m_composite;
    case Backend_Shm:
        return m_shm;
    default:
        return m_image;
    }
}

ScreenCapture *X11ScreenCapture::currentBackendObject() const
{
    switch (m_current) {
    case Backend_Composite:
        return m_composite;
    case Backend_Shm:
        return m_shm;
    case Backend_Image:
        return m_image;
    case Backend_None:
        break;
    }
    return nullptr;
}

void *X11ScreenCapture::nativeDevice()
{
    ScreenCapture *backend = currentBackendObject();
    return backend ? backend->nativeDevice() : nullptr;
}

void X11ScreenCapture::resendCurrentPicture()
{
    if (ScreenCapture *backend = currentBackendObject())
        backend->resendCurrentPicture();
}

void X11ScreenCapture::setBorderRequired(bool required)
{
    // Remembered even without a window back-end, since startWindow() hands the value to the one it
    // creates.
    m_borderRequired = required;
    if (m_composite)
        m_composite->setBorderRequired(required);
}

// Replaces whatever the role's slot held and returns the new back-end, not yet started, or null.
// The frame rate and delivery thread are set before the caller starts it.
ScreenCapture *X11ScreenCapture::prepare(CaptureBackend backend)
{
    release(backend);
    ScreenCapture *capture = m_factory ? m_factory(backend, this) : nullptr;
    if (!capture)
        return nullptr;
    // A factory may ignore the owner it was given; the object is adopted here.
    if (capture->parent() != this)
        capture->setParent(this);
    slot(backend) = capture;
    capture->setCaptureFps(captureFps());
    capture->setDeliveryOnCaptureThread(deliversOnCaptureThread());
    // Frames leave on the thread the back-end emits them on.
    connect(capture, &ScreenCapture::frameCaptured, this, &X11ScreenCapture::onFrameCaptured, Qt::DirectConnection);
    // Unlike frames, these use the default connection type: a report emitted on another thread is
    // queued to this object's thread, where the slots and m_current are changed.
    connect(capture, &ScreenCapture::captureFailed, this, &X11ScreenCapture::onCaptureFailed);
    connect(capture, &ScreenCapture::captureStopped, this, &X11ScreenCapture::onCaptureStopped);
    return capture;
}

void X11ScreenCapture::release(CaptureBackend backend)
{
    ScreenCapture *&capture = slot(backend);
    if (!capture)
        return;
    ScreenCapture *old = capture;
    // The slot is emptied before stop(), so anything that call sets off no longer finds the old
    // back-end in it.
    capture = nullptr;
    // Deleted at once: a back-end that is gone sends nothing more, and the frames it made
    // have no parent, so receivers keep them.
    old->stop();
    delete old;
}

void X11ScreenCapture::releaseAll()
{
    release(Backend_Composite);
    release(Backend_Shm);
    release(Backend_Image);
}

// Sets m_current only on success, and deletes a back-end that refused to start. m_capturing is
// left to the caller: startScreen() sets it, and during a replacement it is already true.
bool X11ScreenCapture::tryScreenBackend(CaptureBackend backend)
{
    ScreenCapture *capture = prepare(backend);
    if (capture && capture->startScreen(screenIndex(), m_region, layerId())) {
        m_current = backend;
        return true;
    }
    release(backend);
    return false;
}

bool X11ScreenCapture::startScreen(int screenIndex, QRect region, QString layerId)
{
    if (m_capturing)
        return false;
    setScreenIndex(screenIndex);
    setLayerId(layerId);
    // Kept for a run-time replacement, which must capture the same area.
    m_region = region;

    if (refuseUnsupportedSession())
        return false;

    // Held over the whole loop, so a candidate that signals captureFailed while refusing to start
    // does not end the attempt; one captureFailed is emitted after the last candidate.
    SwitchGuard guard(m_switching);
    const struct
    {
        CaptureBackend backend;
        const char *attempt;
        const char *started;
        const char *failed;
    } order[] = {
        {Backend_Shm, "[Screen] X11ShmCapture 捕获尝试", "[Screen] X11ShmCapture 已启动", "[Screen] X11ShmCapture 启动失败"},
        {Backend_Image, "[Screen] X11ImageCapture 捕获尝试 (CPU 模式)", "[Screen] X11ImageCapture 已启动",
         "[Screen] X11ImageCapture 启动失败"},
    };
    for (const auto &step : order) {
        if (!m_probe(step.backend))
            continue;
        qDebug().noquote() << step.attempt;
        if (tryScreenBackend(step.backend)) {
            m_capturing = true;
            qDebug().noquote() << step.started;
            return true;
        }
        qDebug().noquote() << step.failed;
    }
    emit captureFailed(QStringLiteral("没有可用的屏幕捕获方式"));
    return false;
}

bool X11ScreenCapture::startWindow(WId window, QString layerId)
{
    if (m_capturing)
        return false;
    if (refuseUnsupportedSession())
        return false;
    if (window == 0) {
        qWarning() << "[Screen] 无效窗口句柄";
        return false;
    }
    {
        // This connection serves only the check and closes with the scope. If it cannot be opened,
        // the check is skipped and the back-end's own start decides.
        QString error;
        std::unique_ptr<X11Connection> connection = X11Connection::open(&error);
        if (connection && !connection->windowExists(xcb_window_t(window))) {
            qWarning() << "[Screen] 无效窗口句柄:" << qint64(window);
            return false;
        }
    }
    setScreenIndex(-1);
    setLayerId(layerId);

    SwitchGuard guard(m_switching);
    if (m_probe(Backend_Composite)) {
        qDebug() << "[Screen] 窗口捕获用 X11CompositeCapture";
        ScreenCapture *capture = prepare(Backend_Composite);
        if (capture) {
            capture->setBorderRequired(m_borderRequired);
            if (capture->startWindow(window, this->layerId())) {
                m_current = Backend_Composite;
                m_capturing = true;
                qDebug() << "[Screen] 窗口捕获已启动";
                return true;
            }
        }
        qWarning() << "[Screen] 窗口捕获启动失败";
        release(Backend_Composite);
    }
    emit captureFailed(QStringLiteral("窗口捕获需要 X11 Composite 支持"));
    return false;
}

// True means refused, with captureFailed already emitted, so the callers just return false.
bool X11ScreenCapture::refuseUnsupportedSession()
{
    const DisplaySession::Type session = DisplaySession::detect();
    if (session == DisplaySession::Type::X11)
        return false;
    const QString reason = DisplaySession::unsupportedReason(session);
    qWarning().noquote() << "[Screen]" << reason;
    emit captureFailed(reason);
    return true;
}

void X11ScreenCapture::stop()
{
    if (!m_capturing)
        return;
    endWith(false, QString());
}

// The state is cleared first, and the signal leaves after the guard's scope has ended. A receiver
// that reacts by starting a new capture therefore finds m_capturing and m_switching back at false.
void X11ScreenCapture::endWith(bool failed, const QString &reason)
{
    m_capturing = false;
    m_current = Backend_None;
    {
        SwitchGuard guard(m_switching);
        releaseAll();
    }
    if (failed)
        emit captureFailed(reason);
    else
        emit captureStopped();
}

void X11ScreenCapture::onFrameCaptured(FrameData *frameData)
{
    if (!frameData)
        return;
    // The receiver owns the frame; with nobody listening, the frame ends here.
    if (!hasFrameReceivers()) {
        delete frameData;
        return;
    }
    emit frameCaptured(frameData);
}

void X11ScreenCapture::onCaptureFailed(QString reason)
{
    // Only the running back-end counts: a report from one that has been replaced, or that arrives
    // after the capture ended, is dropped.
    if (m_switching || !m_capturing || sender() != currentBackendObject())
        return;
    qWarning().noquote() << "[Screen] 捕获失败:" << reason;

    // When shared memory fails, the image back-end starts with the stored screen index, region and
    // layer id, and no signal is emitted. If that fails too, the capture ends with the first
    // back-end's reason.
    if (m_current == Backend_Shm) {
        SwitchGuard guard(m_switching);
        qDebug() << "[Screen] 降级 X11ImageCapture (CPU 模式)";
        release(Backend_Shm);
        if (tryScreenBackend(Backend_Image)) {
            qDebug() << "[Screen] 已降级 X11ImageCapture";
            return;
        }
    }
    // The image back-end is the last resort for screens; a window has no other way to be
    // captured, and a screen back-end in its place would record other windows.
    endWith(true, reason);
}

// A back-end that stops by itself ends the capture as a normal stop; unlike a failure, it is not
// replaced.
void X11ScreenCapture::onCaptureStopped()
{
    if (m_switching || !m_capturing || sender() != currentBackendObject())
        return;
    endWith(false, QString());
}
