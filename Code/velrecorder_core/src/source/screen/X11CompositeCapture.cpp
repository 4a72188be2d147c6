/*
 * Captures one window from its redirected off-screen pixmap, so windows lying over it do not show
 * in the frames. startWindow redirects the window, asks for damage reports and starts the ticks.
 * Each tick runs captureOnce, which turns pending X events into m_dirty, m_reshaped and m_gone,
 * and reads the pixmap through shared memory only when something changed. m_dirty stays set until
 * a frame was really made, so a failed read is tried again. closeCapture ends the ticks before
 * releaseCapture gives the server objects back.
 */
#include "X11CompositeCapture.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11ShmSegment.h"

#include <QDebug>

#include <cstdlib>

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/shm.h>

namespace {
const QString kPrefix = QStringLiteral("X11CompositeCapture:");

bool compositeUsable(X11Connection *conn)
{
    xcb_connection_t *c = conn->get();
    if (!conn->hasExtension(&xcb_composite_id) || !conn->hasExtension(&xcb_damage_id) || !conn->hasExtension(&xcb_shm_id))
        return false;
    xcb_composite_query_version_reply_t *version =
        xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr);
    // Naming a window's pixmap came with Composite 0.2: 0.1 is refused, 0.4 and 1.0 pass.
    const bool ok = version && (version->major_version > 0 || version->minor_version >= 2);
    std::free(version);
    return ok;
}
} // namespace

X11CompositeCapture::X11CompositeCapture(QObject *parent)
    : X11CaptureBase(parent)
{
}

X11CompositeCapture::~X11CompositeCapture()
{
    // Stopped here because, once the base destructor runs, the virtual call would reach the empty
    // releaseCapture of the base.
    if (isCapturing())
        stop();
}

bool X11CompositeCapture::isAvailable()
{
    QString error;
    std::unique_ptr<X11Connection> connection = X11Connection::open(&error);
    return connection && compositeUsable(connection.get());
}

bool X11CompositeCapture::startScreen(int screenIndex, QRect region, QString layerId)
{
    Q_UNUSED(screenIndex)
    Q_UNUSED(region)
    Q_UNUSED(layerId)
    qWarning().noquote() << "X11CompositeCapture: 屏幕捕获不支持，请使用 X11ShmCapture";
    return false;
}

bool X11CompositeCapture::startWindow(WId window, QString layerId)
{
    if (isCapturing() || window == 0)
        return false;
    setScreenIndex(-1);
    setLayerId(layerId);
    if (!openConnection(kPrefix))
        return false;
    X11Connection *conn = connection();
    xcb_connection_t *c = conn->get();
    // Undoes a half-made start; going through closeCapture instead of stop emits no captureStopped
    // for a capture that never began.
    auto fail = [this](const char *why) {
        qDebug().noquote() << "X11CompositeCapture: StartCaptureWindow failed:" << why;
        closeCapture();
        return false;
    };
    if (!compositeUsable(conn))
        return fail("Composite / DAMAGE / MIT-SHM 不可用");

    const xcb_window_t target = xcb_window_t(window);
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, target), nullptr);
    if (!geometry)
        return fail("窗口不存在");
    m_depth = geometry->depth;
    std::free(geometry);
    // The pixels are read as four bytes each, so a 16-bit window, for one, is turned away.
    if (m_depth != 24 && m_depth != 32)
        return fail("不支持的窗口色深");

    m_window = target;
    // Structure events tell about resizes and destruction; the mask is per client, so this
    // does not disturb the window's owner.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, m_window, XCB_CW_EVENT_MASK, &mask);
    xcb_composite_redirect_window(c, m_window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    // At this level one event comes when the damage stops being empty, and no more until
    // captureOnce subtracts it.
    m_damage = conn->createDamage(m_window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY, &m_damageEvent);
    if (!m_damage)
        return fail("XDamage 创建失败");
    m_segment = std::make_unique<X11ShmSegment>(c);
    // Nothing is damaged yet, so the first picture has to be asked for by hand.
    m_dirty = true;
    m_reshaped = true;
    m_gone = false;
    // Last, since the first tick may run captureOnce on the capture thread before this method
    // returns.
    beginTimer();
    return true;
}

void X11CompositeCapture::releaseCapture()
{
    if (connection() && m_window) {
        xcb_connection_t *c = connection()->get();
        if (m_pixmap)
            xcb_free_pixmap(c, m_pixmap);
        if (m_damage)
            xcb_damage_destroy(c, m_damage);
        // A destroyed window took its redirection with it.
        if (!m_gone)
            xcb_composite_unredirect_window(c, m_window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        xcb_flush(c);
    }
    // Made on this connection, so it must go before closeCapture drops that.
    m_segment.reset();
    m_pixmap = 0;
    m_damage = 0;
    m_window = 0;
    m_pixmapSize = QSize();
}

void X11CompositeCapture::readEvents()
{
    xcb_connection_t *c = connection()->get();
    while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
        // The top bit only marks events sent by another client: 150 counts as 22, a configure
        // notify.
        const uint8_t type = event->response_type & 0x7f;
        if (type == m_damageEvent) {
            m_dirty = true;
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            m_dirty = true;
            // Plain moves set this too; they cost one renewed pixmap of the same size.
            m_reshaped = true;
        } else if (type == XCB_MAP_NOTIFY) {
            m_dirty = true;
            m_reshaped = true;
        } else if (type == XCB_DESTROY_NOTIFY
                   && reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window == m_window) {
            if (!m_gone)
                qDebug().noquote() << kPrefix << "窗口已关闭";
            m_gone = true;
        }
        std::free(event);
    }
}

// After a false return m_pixmap is 0, so the next attempt cannot reuse a stale one.
bool X11CompositeCapture::refreshPixmap(QSize *size)
{
    xcb_connection_t *c = connection()->get();
    if (m_pixmap && !m_reshaped) {
        *size = m_pixmapSize;
        return true;
    }
    // The named pixmap belongs to one size of the window; a resize or remap needs a new one.
    if (m_pixmap) {
        xcb_free_pixmap(c, m_pixmap);
        m_pixmap = 0;
    }
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, m_window), nullptr);
    if (!geometry)
        return false;
    const QSize windowSize(geometry->width, geometry->height);
    std::free(geometry);
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    // Fails while the window is unmapped; the next map event brings us back here.
    xcb_generic_error_t *error = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, m_window, pixmap));
    if (error) {
        std::free(error);
        return false;
    }
    m_pixmap = pixmap;
    m_pixmapSize = windowSize;
    m_reshaped = false;
    *size = windowSize;
    return true;
}

void X11CompositeCapture::captureOnce()
{
    readEvents();
    if (takeResendRequest())
        m_dirty = true;
    if (m_gone || !m_dirty)
        return;
    xcb_connection_t *c = connection()->get();
    QSize size;
    if (!refreshPixmap(&size) || size.isEmpty())
        return;
    if (!m_segment->ensureSize(std::size_t(size.width()) * size.height() * 4)) {
        reportRuntimeFailure(QStringLiteral("窗口捕获失败"));
        return;
    }
    // Cleared before the read: drawing that happens meanwhile raises a new event and gets its own
    // frame. Cleared afterwards, that change could be lost.
    xcb_damage_subtract(c, m_damage, XCB_NONE, XCB_NONE);
    xcb_generic_error_t *error = nullptr;
    xcb_shm_get_image_reply_t *reply = xcb_shm_get_image_reply(
        c,
        xcb_shm_get_image(c, m_pixmap, 0, 0, size.width(), size.height(), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          m_segment->id(), 0),
        &error);
    if (!reply) {
        // A size change that has not reached us as an event yet: fetch the pixmap again.
        std::free(error);
        m_reshaped = true;
        return;
    }
    std::free(reply);
    // A 24-bit window has no alpha; a 32-bit one keeps its own.
    std::shared_ptr<FrameBuffer> buffer = takePixels(m_segment->data(), size.width() * 4, size, m_depth == 24);
    // With the pool empty the damage is already cleared, so a window that then stays still would
    // never deliver this picture unless the flag remained set.
    m_dirty = !buffer;
    if (!buffer)
        return;
    emitFrame(std::move(buffer), QRect(QPoint(0, 0), size));
}
