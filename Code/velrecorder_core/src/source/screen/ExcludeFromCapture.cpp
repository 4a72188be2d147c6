#include "ExcludeFromCapture.h"

#include "CaptureExclusionRegistry.h"

#include <QDebug>
#include <QPlatformSurfaceEvent>
#include <QQuickWindow>

ExcludeFromCapture::ExcludeFromCapture(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
    // The window's native handle settles shortly after the window appears.
    m_applyTimer.setSingleShot(true);
    m_applyTimer.setInterval(200);
    connect(&m_applyTimer, &QTimer::timeout, this, &ExcludeFromCapture::apply);
    connect(this, &QQuickItem::windowChanged, this, &ExcludeFromCapture::onWindowChanged);
}

// The window stays excluded after the element is gone, as a window whose display affinity
// was set would; the registry forgets it with the window itself.
ExcludeFromCapture::~ExcludeFromCapture() = default;

void ExcludeFromCapture::setExclusionEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    apply();
    emit enabledChanged();
}

void ExcludeFromCapture::onWindowChanged(QQuickWindow *window)
{
    // The element moved away from a window: that window is ours no more to hide.
    if (m_registered && m_registered != window) {
        CaptureExclusionRegistry::instance().unregisterWindow(m_registered);
        m_registered.clear();
    }
    QObject::disconnect(m_visibleConnection);
    if (m_filtered)
        m_filtered->removeEventFilter(this);
    m_filtered.clear();
    if (!window)
        return;
    // A window that is not shown yet has no native window to register; it is applied as soon as
    // the native window exists, before the server maps it, so that no frame shows it. The
    // delayed apply stays for a native window that settles later.
    window->installEventFilter(this);
    m_filtered = window;
    m_visibleConnection = connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible && m_enabled)
            m_applyTimer.start();
    });
    if (!m_enabled)
        return;
    if (window->handle())
        apply();
    m_applyTimer.start();
}

bool ExcludeFromCapture::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::PlatformSurface && watched == window() && m_enabled
        && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
        apply();
    return QQuickItem::eventFilter(watched, event);
}

void ExcludeFromCapture::apply()
{
    if (CaptureExclusionRegistry::switchedOff()) {
        qDebug().noquote() << "ExcludeFromCapture: 已通过启动参数 --no-exclude-from-capture 禁用";
        return;
    }
    QQuickWindow *target = window();
    if (!target || !target->handle() || target->winId() == 0)
        return;
    if (m_enabled) {
        if (m_registered == target && CaptureExclusionRegistry::instance().isRegistered(target))
            return;
        CaptureExclusionRegistry::instance().registerWindow(target);
        m_registered = target;
        qDebug().noquote() << "ExcludeFromCapture: 已登记排除窗口 (窗口完全排除)";
    } else {
        CaptureExclusionRegistry::instance().unregisterWindow(target);
        m_registered.clear();
        qDebug().noquote() << "ExcludeFromCapture: 已禁用窗口捕获排除";
    }
}
