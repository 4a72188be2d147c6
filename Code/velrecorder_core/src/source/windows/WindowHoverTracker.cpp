/*
 * Polls on a timer: it asks for the pointer, then for the rectangle of the window beneath it, and
 * places that rectangle on the remembered screen layout. Only when the handle or the placement
 * differs from the published one is the window described anew and the object replaced. A failed
 * lookup withdraws the published object, as stopping does. The screens must be read before the
 * first poll, since the placement depends on them.
 */
#include "windows/WindowHoverTracker.h"

#include "values/WindowInfo.h"
#include "windows/WindowEnumeration.h"
#include "platform/Platform.h"
#include "platform/PlatformLoader.h"
#include "platform/WindowSystem.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

WindowHoverTracker::WindowHoverTracker(QObject *parent)
    : WindowHoverTracker(nullptr, parent)
{
}

WindowHoverTracker::WindowHoverTracker(std::unique_ptr<WindowSystem> windows, QObject *parent)
    : QObject(parent)
    , m_windows(std::move(windows))
{
    // Without a QGuiApplication there are no screen signals, and the layout is read only when
    // tracking starts.
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::screenAdded, this, &WindowHoverTracker::refreshScreens);
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, &WindowHoverTracker::refreshScreens);
    }
}

WindowHoverTracker::~WindowHoverTracker()
{
    stopTracking();
    // QML may still hold the last one; it goes with the event loop.
    if (m_hovered)
        m_hovered->deleteLater();
}

int WindowHoverTracker::interval() const
{
    return m_timer ? m_timer->interval() : 0;
}

void WindowHoverTracker::refreshScreens()
{
    if (m_windows)
        m_screens = m_windows->screenRects();
}

void WindowHoverTracker::startTracking(int intervalMs)
{
    // A start while running is ignored together with its interval; stop first to change the rate.
    if (m_enabled) {
        qDebug().noquote() << "窗口悬停追踪已经在运行中";
        return;
    }
    if (!m_windows)
        m_windows = PlatformLoader::platform()->openWindowSystem();
    refreshScreens();
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &WindowHoverTracker::updateHoveredWindowInfo);
    }
    m_timer->setInterval(intervalMs);
    m_timer->start();
    m_enabled = true;
    emit isEnabledChanged();
    qDebug().noquote() << "窗口悬停追踪已启动，检测间隔:" << intervalMs << "ms";
    // Polls at once instead of leaving the property empty for a whole interval.
    updateHoveredWindowInfo();
}

void WindowHoverTracker::stopTracking()
{
    if (!m_enabled)
        return;
    // The timer exists here, because m_enabled becomes true only after startTracking has created
    // it.
    m_timer->stop();
    m_enabled = false;
    emit isEnabledChanged();
    if (m_hovered) {
        releaseHovered();
        emit hoveredWindowInfoChanged();
    }
    qDebug().noquote() << "窗口悬停追踪已停止";
}

void WindowHoverTracker::releaseHovered()
{
    // Deleted later because bindings may still read the object until hoveredWindowInfoChanged has
    // reached them. Emitting that signal is left to the caller.
    if (m_hovered)
        m_hovered->deleteLater();
    m_hovered = nullptr;
    m_hoveredPlacement = WindowPlacement();
}

void WindowHoverTracker::updateHoveredWindowInfo()
{
    if (!m_windows)
        return;
    const WindowSystem::Pointer pointer = m_windows->pointer();
    QRect rect;
    const char *warning = nullptr;
    if (!pointer.valid)
        warning = "获取鼠标位置失败";
    else if (pointer.window == 0)
        warning = "鼠标位置下没有窗口";
    else if ((rect = m_windows->windowRect(pointer.window)).isEmpty())
        warning = "窗口无效或不可见";
    if (warning) {
        qWarning().noquote() << warning;
        if (m_hovered) {
            releaseHovered();
            emit hoveredWindowInfoChanged();
        }
        return;
    }
    const WindowPlacement placement = WindowPlacement::forCursor(rect, pointer.position, m_screens);
    // Moving the pointer within one screen keeps the placement equal, so this return ends most
    // such polls without a new snapshot.
    if (m_hovered && m_hovered->hwnd() == qlonglong(pointer.window) && placement == m_hoveredPlacement)
        return;

    WindowInfo *info = WindowEnumeration::describeWindow(*m_windows, pointer.window, placement);
    releaseHovered();
    m_hovered = info;
    m_hoveredPlacement = placement;
    emit hoveredWindowInfoChanged();
}
