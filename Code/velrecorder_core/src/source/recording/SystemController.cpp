/*
 * Hides a screen's dock and the desktop window through DesktopWindows and remembers their ids, so
 * that the same windows can be shown again. Docks are matched to a screen by the rectangle nearest
 * to their centre, after scaling screen geometry to physical pixels. The hide methods record state
 * only once a window was found, and the show methods and the destructor work from that state.
 * Without a DesktopWindows object the operations end early.
 */
#include "recording/SystemController.h"

#include "platform/DesktopWindows.h"
#include "platform/Platform.h"
#include "platform/PlatformLoader.h"

#include <QDebug>
#include <QGuiApplication>
#include <QScreen>

#include <limits>

namespace {

// The index of the screen nearest to a point in physical pixels, or -1 without screens.
int nearestScreen(const QList<QRect> &screens, const QPoint &point)
{
    int best = -1;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (int i = 0; i < screens.size(); ++i) {
        const QRect &rect = screens.at(i);
        // Zero while the point lies between the edges, otherwise the gap to the nearer one: with
        // left 1920 and x 1900 it is 20. 64 bits keep the squares below from overflowing, since
        // 50000 squared no longer fits an int.
        const qint64 dx = point.x() < rect.left() ? rect.left() - point.x()
                                                  : (point.x() > rect.right() ? point.x() - rect.right() : 0);
        const qint64 dy = point.y() < rect.top() ? rect.top() - point.y()
                                                 : (point.y() > rect.bottom() ? point.y() - rect.bottom() : 0);
        const qint64 distance = dx * dx + dy * dy;
        // A strict comparison, so on a tie or in overlapping rectangles the lower index wins.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

QList<QRect> physicalScreens()
{
    QList<QRect> rects;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const double ratio = screen->devicePixelRatio();
        // Position and size are both scaled: a 1920x1080 screen at ratio 1.5 becomes 2880x1620.
        // Order follows QGuiApplication::screens(), so the indices agree with it.
        rects << QRect(int(g.x() * ratio), int(g.y() * ratio), int(g.width() * ratio), int(g.height() * ratio));
    }
    return rects;
}

} // namespace

SystemController::SystemController(QObject *parent)
    : SystemController(PlatformLoader::platform()->openDesktopWindows(), parent)
{
}

SystemController::SystemController(std::unique_ptr<DesktopWindows> windows, QObject *parent)
    : QObject(parent)
    , m_windows(std::move(windows))
{
}

SystemController::~SystemController()
{
    // Both calls do nothing if nothing is hidden. m_windows is still alive here, because members
    // are destroyed after this body.
    showTaskbar();
    showDesktopIcons();
}

void SystemController::hideTaskbar(int screenIndex)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screenIndex < 0 || screenIndex >= screens.size()) {
        qWarning() << "无效的屏幕索引:" << screenIndex;
        return;
    }
    const QScreen *screen = screens.at(screenIndex);
    const QRect g = screen->geometry();
    const double ratio = screen->devicePixelRatio();
    // Scaled like the rectangles in monitors, so both are in the same units: width 1920 at x 0 and
    // ratio 1.5 gives 1440.
    const QPoint centre(int((g.width() / 2 + g.x()) * ratio), int((g.height() / 2 + g.y()) * ratio));
    const QList<QRect> monitors = physicalScreens();
    const int target = nearestScreen(monitors, centre);

    quint64 found = 0;
    if (m_windows) {
        for (const DesktopWindows::Window &dock : m_windows->dockWindows()) {
            // The first dock that belongs to the screen is taken; further docks on it stay
            // visible.
            if (nearestScreen(monitors, dock.rect.center()) == target) {
                found = dock.id;
                break;
            }
        }
    }
    if (!found) {
        qWarning() << "未找到屏幕" << screenIndex << "上的任务栏窗口";
        return;
    }
    m_windows->hideWindow(found);
    m_hiddenTaskbar = found;
    m_taskbarHidden = true;
    qDebug() << "屏幕" << screenIndex << "的任务栏已隐藏";
}

void SystemController::showTaskbar()
{
    // The dock may have closed since it was hidden; then there is nothing to show and only the
    // state is reset.
    if (m_hiddenTaskbar && m_windows && m_windows->windowExists(m_hiddenTaskbar)) {
        m_windows->showWindow(m_hiddenTaskbar);
        qDebug() << "任务栏已恢复显示";
    }
    m_hiddenTaskbar = 0;
    m_taskbarHidden = false;
}

quint64 SystemController::findDesktopView()
{
    // A hidden desktop window has left the client list; the one we hid is still the view.
    if (m_hiddenDesktop && m_windows && m_windows->windowExists(m_hiddenDesktop))
        return m_hiddenDesktop;
    const quint64 view = m_windows ? m_windows->desktopWindow() : 0;
    if (!view)
        qWarning() << "未找到桌面 SHELLDLL_DefView 窗口";
    return view;
}

void SystemController::hideDesktopIcons()
{
    if (m_desktopIconsHidden) {
        qDebug() << "桌面图标已经处于隐藏状态";
        return;
    }
    // With no remembered id, findDesktopView() asks the window system for the current desktop
    // window.
    m_hiddenDesktop = 0;
    const quint64 view = findDesktopView();
    if (!view)
        return;
    // A nonzero view comes only from an existing m_windows, so no further null check is needed.
    m_windows->hideWindow(view);
    m_hiddenDesktop = view;
    m_desktopIconsHidden = true;
    qDebug() << "桌面图标已隐藏";
}

void SystemController::showDesktopIcons()
{
    if (!m_desktopIconsHidden)
        return;
    // If the hidden window is gone, this finds the present desktop window instead. If there is
    // none, the hidden state stays, so a later call can try again.
    const quint64 view = findDesktopView();
    if (!view)
        return;
    m_windows->showWindow(view);
    m_hiddenDesktop = 0;
    m_desktopIconsHidden = false;
    qDebug() << "桌面图标已恢复显示";
}

void SystemController::bringWindowToFront(qint64 windowHandle)
{
    if (windowHandle == 0) {
        qWarning() << "无效的窗口句柄";
        return;
    }
    if (!m_windows || !m_windows->windowExists(quint64(windowHandle))) {
        qWarning() << "窗口句柄无效或窗口已关闭";
        return;
    }
    // Read before the window is raised, and passed on so that a minimized window can be handled
    // differently.
    const bool minimized = m_windows->isMinimized(quint64(windowHandle));
    m_windows->bringToFront(quint64(windowHandle), minimized);
    qDebug() << "窗口已带到前台, hwnd:" << windowHandle;
}
