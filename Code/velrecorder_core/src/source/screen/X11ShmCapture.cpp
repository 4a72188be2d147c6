#include "X11ShmCapture.h"

#include "CaptureExclusionRegistry.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11ExclusionQuery.h"
#include "platform/x11/X11ShmFramePool.h"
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
    m_useFramePool = X11ShmFramePool::isSupported(conn->get());
    QRect source;
    QRect geometry;
    // The buffers are made now, before the first tick; a screen not ready yet gets them then.
    if (m_useFramePool && currentSource(&source, &geometry))
        m_useFramePool = prepareFramePool(source);
    else if (!m_useFramePool)
        setBufferPool(FrameBufferPool::create(kPoolCapacity));
    m_dirty = true;
    beginTimer();
    return true;
}

bool X11ShmCapture::prepareFramePool(const QRect &source)
{
    if (m_frames && m_frames->frameSize() == source.size()) {
        // The same size elsewhere on the root window: nothing in the buffers is of use.
        if (m_framesOrigin != source.topLeft())
            m_frames->markChanged(QRect(QPoint(0, 0), source.size()));
        m_framesOrigin = source.topLeft();
        return true;
    }
    // A new size (a mode change): frames still held keep the old buffers' memory.
    m_frames.reset();
    X11Connection *conn = connection();
    m_frames = X11ShmFramePool::create(conn->get(), conn->root(), conn->screen()->root_depth, source.size(),
                                       kPoolCapacity);
    // The server's first write into a segment costs a page fault per page, on a virtual
    // machine tens of milliseconds for a screen: the first frame's buffer pays it now, before
    // the first tick; the others when first used, which a receiver holding no frames never does.
    if (m_frames && !m_frames->prime(source.topLeft()))
        m_frames.reset();
    if (!m_frames) {
        qWarning().noquote() << kPrefix << "无法创建共享内存帧缓冲, 改为复制";
        setBufferPool(FrameBufferPool::create(kPoolCapacity));
        return false;
    }
    m_framesOrigin = source.topLeft();
    setBufferPool(m_frames->pool());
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
    // The pool itself stays (bufferPool()) for the frames still held.
    m_frames.reset();
}

QRegion X11ShmCapture::takeDamage(const QRect &source)
{
    xcb_connection_t *c = connection()->get();
    QRegion touched;
    while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
        if ((event->response_type & 0x7f) == m_damageEvent) {
            auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(event);
            // With the bounding-box level the area is relative to the root window, which sits
            // at (0, 0).
            const QRect area(notify->area.x, notify->area.y, notify->area.width, notify->area.height);
            touched += area.intersected(source).translated(-source.topLeft());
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
    const QRegion damage = takeDamage(source);
    if (!damage.isEmpty()) {
        m_dirty = true;
        if (m_frames)
            m_frames->markChanged(damage);
    }
    if (!haveSource || !m_dirty)
        return;
    // Without pixmap buffers (refused, perhaps after a mode change) the segment's way stays.
    if (m_useFramePool && !prepareFramePool(source))
        m_useFramePool = false;
    if (m_useFramePool)
        captureIntoFramePool(source, geometry);
    else
        captureThroughSegment(source, geometry);
}

void X11ShmCapture::captureIntoFramePool(const QRect &source, const QRect &geometry)
{
    xcb_connection_t *c = connection()->get();
    // Clearing the damage before reading means a change during the read is seen next tick.
    xcb_damage_subtract(c, m_damage, XCB_NONE, XCB_NONE);
    X11ShmFramePool::Fill fill = m_frames->beginFill(source.topLeft());
    if (!fill.buffer) {
        // Every buffer is held: the frame is dropped, and read again next tick.
        countDroppedFrame();
        return;
    }
    X11ExclusionQuery exclusion(c, connection()->root(),
                                CaptureExclusionRegistry::switchedOff() ? QList<quint32>()
                                                                        : CaptureExclusionRegistry::instance().windowIds());
    // The answer comes after the copies are done; the buffer is complete then.
    xcb_get_input_focus_reply_t *sync = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const bool answered = sync != nullptr;
    std::free(sync);
    const QList<QRect> excluded = exclusion.rects();
    const QRegion painted = blackArea(source, excluded);
    if (!answered || !m_frames->finish(fill, painted)) {
        qWarning().noquote() << kPrefix << "复制到共享内存帧缓冲失败";
        reportRuntimeFailure(QStringLiteral("桌面复制访问丢失"));
        return;
    }
    paintBlack(*fill.buffer, source, excluded);
    m_dirty = false;
    emitFrame(std::move(fill.buffer), geometry);
}

void X11ShmCapture::captureThroughSegment(const QRect &source, const QRect &geometry)
{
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
