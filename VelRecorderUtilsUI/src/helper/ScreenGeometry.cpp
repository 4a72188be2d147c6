/*
 * Looks up screen values for QML callers, who may pass a stale index or a null object. Each lookup
 * yields a null screen in that case, and the public functions then substitute a default instead of
 * failing.
 */
#include "ScreenGeometry.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

namespace {
constexpr double kDefaultRefreshRate = 60.0;

QScreen *screenAt(int index)
{
    // The list is fetched on each call, since screens come and go while the program runs.
    const QList<QScreen *> screens = QGuiApplication::screens();
    return index >= 0 && index < screens.size() ? screens.at(index) : nullptr;
}

QRect fallbackGeometry()
{
    if (QScreen *primary = QGuiApplication::primaryScreen())
        return primary->availableGeometry();
    return QRect(0, 0, 1920, 1080);
}
} // namespace

double ScreenGeometry::refreshRate(int screenIndex)
{
    QScreen *screen = screenAt(screenIndex);
    return screen ? screen->refreshRate() : kDefaultRefreshRate;
}

QRect ScreenGeometry::availableGeometry(int screenIndex)
{
    QScreen *screen = screenAt(screenIndex);
    return screen ? screen->availableGeometry() : fallbackGeometry();
}

QRect ScreenGeometry::windowAvailableGeometry(const QQuickWindow *window)
{
    QScreen *screen = window ? window->screen() : nullptr;
    return screen ? screen->availableGeometry() : fallbackGeometry();
}

QPointF ScreenGeometry::mapToGlobal(const QQuickItem *item, double localX, double localY)
{
    const QQuickWindow *window = item ? item->window() : nullptr;
    if (!window)
        return QPointF(localX, localY);
    // Scene coordinates are relative to the window: scene point (15, 25) in a window at (100, 50)
    // gives (115, 75).
    return item->mapToScene(QPointF(localX, localY)) + QPointF(window->position());
}
