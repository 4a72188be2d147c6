#include "X11ShmCapture.h"

#include "CaptureExclusionRegistry.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11ExclusionQuery.h"
#include "platform/x11/X11ShmSegment.h"

#include <QDebug>

#include <cstdlib>

#include <xcb/damage.h>
#include <xcb/shm.h>

namespace {
const QString kPrefix = QStringLiteral("X11ShmCapture:");
}

X11ShmCapture::X11ShmCapture(QObject *parent)
    : X11CaptureBase(parent)
{
}

X11ShmCapture::~X11ShmCapture()
{
    if (isCapturing())
        stop();
}

bool X11ShmCapture::isAvailable()
{
    QString error;
    std::unique_ptr<X11Connection> connection = X11Connection::open(&error);
    return connection && connection->hasExtension(&xcb_shm_id) && connection->hasExtension(&xcb_damage_id)
        && connection->rootIsBgrx32();
}

bool X11ShmCapture::startWindow(WId window, QString layerId)
{
    Q_UNUSED(window)
    Q_UNUSED(layerId)
    qWarning().noquote() << "X11ShmCapture: 窗口捕获不支持，请使用 X11CompositeCapture";
    return false;
}

bool X11ShmCapture::startScreen(int screenIndex, QRect region, QString layerId)
{
    if (isCapturing())
        return false;
    if (!openForScreen(screenIndex, region, layerId, kPrefix))
        return false;

    X11Connection *conn = connection();
    if (conn->hasExtension(&xcb_shm_id) && conn->rootIsBgrx32())
        m_damage = conn->createDamage(conn->root(), XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX, &m_damageEvent);
    if (!m_damage) {
        qWarning().noquote() << kPrefix << "MIT-SHM / DAMAGE 不可用或屏幕格式不是 32 位 BGRX";
        closeCapture();
        emit captureFailed(QStringLiteral("无法获取屏幕输出"));
        return false;
    }
    m_segment = std::make_unique<X11ShmSegment>(conn->get());
    m_dirty = true;
    beginTimer();
    return true;
}

void X11ShmCapture::releaseCapture()
{
    if (m_damage && connection()) {
        xcb_damage_destroy(connection()->get(), m_damage);
        xcb_flush(connection()->get());
    }
    m_damage = 0;
    m_segment.reset();
}

bool X11ShmCapture::takeDamage(const QRect &source)
{
    xcb_connection_t *c = connection()->get();
    bool touched = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
        if ((event->response_type & 0x7f) == m_damageEvent) {
            auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(event);
            // With the bounding-box level the area is relative to the root window, which sits
            // at (0, 0).
            const QRect area(notify->area.x, notify->area.y, notify->area.width, notify->area.height);
            if (area.intersects(source))
                touched = true;
        }
        std::free(event);
    }
    return touched;
}

void X11ShmCapture::captureOnce()
{
    QRect source;
    QRect geometry;
    const bool haveSource = currentSource(&source, &geometry);
    if (takeDamage(source))
        m_dirty = true;
    if (!haveSource || !m_dirty)
        return;

    xcb_connection_t *c = connection()->get();
    const std::size_t bytes = std::size_t(source.width()) * source.height() * 4;
    if (!m_segment->ensureSize(bytes)) {
        reportRuntimeFailure(QStringLiteral("桌面复制访问丢失"));
        return;
    }
    // Clearing the damage before reading means a change during the read is seen next tick.
    xcb_damage_subtract(c, m_damage, XCB_NONE, XCB_NONE);
    X11ExclusionQuery exclusion(c, connection()->root(),
                                CaptureExclusionRegistry::switchedOff() ? QList<quint32>()
                                                                        : CaptureExclusionRegistry::instance().windowIds());
    xcb_generic_error_t *error = nullptr;
    xcb_shm_get_image_reply_t *reply = xcb_shm_get_image_reply(
        c,
        xcb_shm_get_image(c, connection()->root(), source.x(), source.y(), source.width(), source.height(), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment->id(), 0),
        &error);
    const QList<QRect> excluded = exclusion.rects();
    if (!reply) {
        qWarning().noquote() << kPrefix << "xcb_shm_get_image 失败, 错误码:" << (error ? error->error_code : 0);
        std::free(error);
        reportRuntimeFailure(QStringLiteral("桌面复制访问丢失"));
        return;
    }
    std::free(reply);

    std::shared_ptr<FrameBuffer> buffer = takePixels(m_segment->data(), source.width() * 4, source.size(), true);
    // A frame dropped for want of a buffer is read again next tick, even on a still screen.
    m_dirty = !buffer;
    if (!buffer)
        return;
    paintBlack(*buffer, source, excluded);
    emitFrame(std::move(buffer), geometry);
}
