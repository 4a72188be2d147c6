/*
 * Converts rectangles between logical coordinates and a world where each screen keeps the corner
 * Qt gives it but is measured from there in device pixels, so a conversion scales distances from a
 * corner and leaves the corner itself unscaled. Picking goes the same way round: a point becomes a
 * world pixel, the window system names the window there, and its rectangle comes back in the
 * asking window's coordinates. Questions about the pointer, the foreground window and the window
 * tree go to the X server and wait for its replies. The window system is the only state kept
 * between calls; the conversions work from their arguments and Qt's current screens.
 */
#include "CCursorWindowRect.h"

#include "CPixmapItem.h"

#include "frames/CpuFrameData.h"
#include "platform/Platform.h"
#include "platform/PlatformLoader.h"
#include "platform/WindowSystem.h"
#include "screen/X11ScreenCapture.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <qguiapplication_platform.h>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>

namespace {
constexpr int kGrabTimeoutMs = 3000;

// A screen's geometry with its size in device pixels; the corner stays where it is.
QRectF deviceRect(const QScreen *screen)
{
    // A screen of 1920 x 1080 at (1920, 0) with ratio 1.5 becomes (1920, 0, 2880, 1620). Rounding
    // up keeps a partly covered last pixel inside.
    const QRect g = screen->geometry();
    const qreal r = screen->devicePixelRatio();
    return QRectF(g.x(), g.y(), std::ceil(g.width() * r), std::ceil(g.height() * r));
}

// Edges included, as the conversions take them.
bool containsClosed(const QRectF &rect, const QPointF &point)
{
    // A point on the edge shared by two screens is in both, so a caller that loops takes the first
    // in Qt's order.
    return point.x() >= rect.left() && point.x() <= rect.right() && point.y() >= rect.top()
        && point.y() <= rect.bottom();
}

QWindow *asWindow(QObject *object)
{
    // The type check is what makes the static cast valid; null and objects that are not windows
    // both give null.
    return object && object->isWindowType() ? static_cast<QWindow *>(object) : nullptr;
}

// _NET_ACTIVE_WINDOW of the root: the window manager's foreground window.
quint64 activeWindow()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return 0;
    static const char name[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof(name) - 1, name), nullptr);
    if (!atom)
        return 0;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::free(atom);
    quint64 window = 0;
    // The property must hold at least one 32-bit value before it is read; its length is counted in
    // bytes here.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        window = *static_cast<const uint32_t *>(xcb_get_property_value(reply));
    std::free(reply);
    return window;
}

// One picture of a whole screen from the screen back-ends, in device pixels; null on failure.
QPixmap grabScreen(int screenIndex)
{
    // The capture reports by signal, so a local event loop holds the call until a frame, a failure
    // or the timeout ends it.
    X11ScreenCapture capture;
    QImage picture;
    QEventLoop loop;
    QObject::connect(&capture, &ScreenCapture::frameCaptured, &loop, [&](FrameData *frame) {
        auto *cpu = qobject_cast<CpuFrameData *>(frame);
        // Only the first usable frame is kept; a later one is just deleted.
        if (picture.isNull() && cpu && cpu->buffer()) {
            const FrameBuffer &buffer = *cpu->buffer();
            const QSize size = buffer.size();
            // This QImage only wraps the frame's memory. The copy must come before the frame is
            // deleted, or the picture would point at freed pixels.
            picture = QImage(buffer.constData(0), size.width(), size.height(), buffer.stride(0), QImage::Format_RGB32)
                          .copy();
        }
        delete frame;
        loop.quit();
    });
    QObject::connect(&capture, &ScreenCapture::captureFailed, &loop, &QEventLoop::quit);
    if (!capture.startScreen(screenIndex, QRect(), QStringLiteral("picking")))
        return {};
    // Bounds the wait when neither signal comes; the picture is then still null and so is the
    // returned pixmap.
    QTimer::singleShot(kGrabTimeoutMs, &loop, &QEventLoop::quit);
    // Only the capture's own events run meanwhile: no click reaches the screens mid-call.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    capture.stop();
    return QPixmap::fromImage(picture);
}
} // namespace

CCursorWindowRect::CCursorWindowRect(QObject *parent)
    : CCursorWindowRect(nullptr, parent)
{
}

CCursorWindowRect::CCursorWindowRect(std::unique_ptr<WindowSystem> windows, QObject *parent)
    : QObject(parent)
    , m_windows(std::move(windows))
{
}

// Defined here because the header only forward-declares WindowSystem, and unique_ptr needs the
// full type to delete it.
CCursorWindowRect::~CCursorWindowRect() = default;

WindowSystem *CCursorWindowRect::windows()
{
    // If opening gives null, nothing is remembered and the next call tries again, so callers check
    // the result.
    if (!m_windows)
        m_windows = PlatformLoader::platform()->openWindowSystem();
    return m_windows.get();
}

void CCursorWindowRect::setFramelessMask(QWindow *, bool) {}

void CCursorWindowRect::setFramelessMask(QWindow *) {}

void CCursorWindowRect::setShape(QWindow *window, const QVariantList &shapes) const
{
    if (!window)
        return;
    QPainterPath outline;
    for (const QVariant &shape : shapes) {
        const QVariantList parts = shape.toList();
        // A missing entry reads as an empty rectangle or a radius of 0: an entry without a
        // rectangle is skipped, one without a radius gets square corners.
        const QRectF rect = parts.value(0).toRectF();
        const qreal radius = parts.value(1).toReal();
        if (rect.width() > 0 && rect.height() > 0)
            outline.addRoundedRect(rect, radius, radius);
    }
    // With winding fill, overlapping shapes join. The default odd-even rule would cut a hole where
    // two of them overlap.
    outline.setFillRule(Qt::WindingFill);
    window->setMask(QRegion(outline.toFillPolygon().toPolygon(), Qt::WindingFill));
}

bool CCursorWindowRect::pointerOn(QWindow *window) const
{
    if (!window || !window->isVisible())
        return false;
    // The X server's own answer: the window's place as Qt has it lags a move just made, and the
    // pointer may be outside its shape.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return window->geometry().contains(QCursor::pos(window->screen()));
    xcb_connection_t *c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_pointer_reply_t *pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    const xcb_window_t under = pointer ? pointer->child : XCB_NONE;
    std::free(pointer);
    // The top-level window under the pointer is the window itself or, for a managed one, the
    // window manager's frame around it.
    xcb_window_t w = xcb_window_t(window->winId());
    // Climbs from the client window towards the root, one server round trip per step, looking at
    // four windows at most. With a client inside a frame inside the root, the first pass compares
    // the client and the second the frame. A failed query yields XCB_NONE and ends the climb.
    for (int depth = 0; depth < 4 && w != XCB_NONE && w != root; ++depth) {
        if (w == under)
            return true;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        w = tree ? tree->parent : XCB_NONE;
        std::free(tree);
    }
    return false;
}

bool CCursorWindowRect::isActive(QWindow *window) const
{
    // A failed lookup gives 0, which matches no real window id. Asking for winId() creates the
    // native window if there is none yet.
    return window && window->winId() == activeWindow();
}

QRectF CCursorWindowRect::worldToSingleScreen(int mode, QRectF rect) const
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    // A negative mode picks the screen by the rectangle's centre. On a screen at (1920, 0) with
    // ratio 2, (2120, 100, 400, 200) becomes (2020, 50, 200, 100). A centre on no screen leaves
    // the rectangle unchanged.
    if (mode < 0) {
        const QPointF centre = rect.center();
        for (const QScreen *screen : screens) {
            if (!containsClosed(deviceRect(screen), centre))
                continue;
            const QRect g = screen->geometry();
            const qreal r = screen->devicePixelRatio();
            return QRectF((rect.x() - g.x()) / r + g.x(), (rect.y() - g.y()) / r + g.y(), rect.width() / r,
                          rect.height() / r);
        }
        return rect;
    }
    if (screens.isEmpty())
        return QRectF(0, 0, 640, 480);
    // Modes count screens from 1, and 0 also means the first. With two screens, modes 0 and 1 give
    // index 0, and 2 or more give index 1.
    const int k = std::max(0, std::min(mode, int(screens.size())) - 1);
    return screens.at(k)->geometry();
}

QRectF CCursorWindowRect::worldToScreen(int index, int mode, QRectF rect, QObject *window) const
{
    QWindow *w = asWindow(window);
    if (!w)
        return {};
    // A mode of 0 or more ignores the rectangle: 0 covers the whole window on every screen, and k
    // covers it only on the screen with index k - 1.
    if (mode >= 0) {
        if (mode == 0 || mode == index + 1)
            return QRectF(0, 0, w->width(), w->height());
        return {};
    }
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (index < 0 || index >= screens.size())
        return {};
    const QScreen *screen = screens.at(index);
    if (!deviceRect(screen).intersects(rect))
        return {};
    const QRect g = screen->geometry();
    const qreal r = screen->devicePixelRatio();
    // Relative to the screen's corner, unlike worldToSingleScreen, which adds the corner back. The
    // result is not clipped: at ratio 2 on a screen at x 1920, a rectangle from 1820 that is 400
    // wide becomes x -50, width 200.
    return QRectF((rect.x() - g.x()) / r, (rect.y() - g.y()) / r, rect.width() / r, rect.height() / r);
}

QRectF CCursorWindowRect::screenToWorld(int, QRectF rect, QObject *window) const
{
    QWindow *w = asWindow(window);
    if (!w)
        return {};
    const qreal r = w->devicePixelRatio();
    // Each edge is rounded on its own; the size is what lies between the rounded edges.
    const qreal left = std::round(rect.x() * r);
    // At ratio 1.5, x 1 and width 1 give edges 2 and 3, so a width of 1; rounding the width itself
    // would give 2, and neighbouring rectangles would overlap.
    const qreal right = std::round((rect.x() + rect.width()) * r);
    const qreal top = std::round(rect.y() * r);
    const qreal bottom = std::round((rect.y() + rect.height()) * r);
    const QPoint p = w->position();
    return QRectF(p.x() + left, p.y() + top, right - left, bottom - top);
}

QRectF CCursorWindowRect::pickRect(QPointF point, QObject *item)
{
    auto *quickItem = qobject_cast<QQuickItem *>(item);
    QQuickWindow *window = quickItem ? quickItem->window() : nullptr;
    if (!window)
        return {};
    // The item only leads to its window; the point is taken as window coordinates, not the item's.
    // At ratio 2 with the window at (1920, 0), point (10.3, 5) asks for pixel (1940, 10), and a
    // window found at (1930, 0, 800, 600) returns as (5, 0, 400, 300).
    const qreal r = window->devicePixelRatio();
    const QPoint o = window->mapToGlobal(QPoint(0, 0));
    const QPoint native(int(std::trunc(r * point.x())) + o.x(), int(std::trunc(r * point.y())) + o.y());
    const QRect w = windowRectAt(native);
    if (w.isEmpty())
        return QRectF(0, 0, 0, 0);
    return QRectF((w.x() - o.x()) / r, (w.y() - o.y()) / r, w.width() / r, w.height() / r);
}

QRect CCursorWindowRect::windowRectAt(const QPoint &nativePoint)
{
    WindowSystem *system = windows();
    if (!system)
        return {};
    const WindowSystem::WindowAt found = system->windowAt(nativePoint, QCoreApplication::applicationPid());
    if (found.window == 0)
        return {};
    QRect rect = found.rect;
    // A desktop of 3840 x 1080 over two monitors, asked at x 2000, gives (1920, 0, 1920, 1080). If
    // no monitor contains the point, the rectangle stays whole.
    if (found.desktopShell) {
        // A desktop or a panel stands for the monitor under the point, not for all of them.
        for (const QRect &monitor : system->screenRects()) {
            if (monitor.contains(nativePoint)) {
                rect = rect.intersected(monitor);
                break;
            }
        }
    }
    return rect;
}

QObject *CCursorWindowRect::captureScreen(int virtualX, int virtualY) const
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        // The screen is found by its exact corner, and its index in Qt's list is what the capture
        // is started with. Screens that share a corner resolve to the first.
        const QRect g = screens.at(i)->geometry();
        if (g.x() != virtualX || g.y() != virtualY)
            continue;
        const QPixmap grab = grabScreen(i);
        if (grab.isNull())
            return nullptr;
        // No parent: QML takes it over and frees it when no value refers to it any more.
        return new CPixmapItem(grab);
    }
    return nullptr;
}
