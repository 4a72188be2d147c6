#include "X11ShmCapture.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11ExclusionScene.h"
#include "platform/x11/X11ShmFramePool.h"
#include "platform/x11/X11ShmSegment.h"

#include <QDebug>

#include <cstdlib>
#include <vector>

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
    keepPreviousFrames(!m_useFramePool);
    m_dirty = true;
    m_lastExcluded = QRegion();
    beginTimer();
    return true;
}

bool X11ShmCapture::prepareFramePool(const QRect &source)
{
    if (m_frames && m_frames->frameSize() == source.size()) {
        // The same size elsewhere on the root window: nothing in the buffers is of use.
        if (m_framesOrigin != source.topLeft()) {
            m_frames->markChanged(QRect(QPoint(0, 0), source.size()));
            m_previousPixmap = 0;
        }
        m_framesOrigin = source.topLeft();
        return true;
    }
    // A new size (a mode change): frames still held keep the old buffers' memory.
    m_frames.reset();
    m_previousPixmap = 0;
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
        keepPreviousFrames(true);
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
    if (connection()) {
        xcb_connection_t *c = connection()->get();
        if (m_holdPixmap)
            xcb_free_pixmap(c, m_holdPixmap);
        if (m_gc)
            xcb_free_gc(c, m_gc);
    }
    m_holdPixmap = 0;
    m_holdSize = QSize();
    m_gc = 0;
    m_previousPixmap = 0;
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
        if (exclusionScene() && exclusionScene()->handleEvent(event)) {
            // Under an excluded window: the root window's damage does not show it.
            m_beneathChanged = true;
        } else if ((event->response_type & 0x7f) == m_damageEvent
                   && reinterpret_cast<xcb_damage_notify_event_t *>(event)->damage == m_damage) {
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
    const QRegion excluded = haveSource ? excludedArea(source) : QRegion();
    const QRegion damage = takeDamage(source);
    if (!damage.isEmpty()) {
        m_dirty = true;
        if (m_frames)
            m_frames->markChanged(damage);
    }
    // A change under an excluded window, or an excluded window that moved, came or went.
    if (m_beneathChanged || excluded != m_lastExcluded || takeResendRequest())
        m_dirty = true;
    m_beneathChanged = false;
    if (!haveSource || !m_dirty || exclusionSettling())
        return;
    // Without pixmap buffers (refused, perhaps after a mode change) the segment's way stays.
    if (m_useFramePool && !prepareFramePool(source))
        m_useFramePool = false;
    if (m_useFramePool)
        captureIntoFramePool(source, geometry, excluded);
    else
        captureThroughSegment(source, geometry, excluded);
}

void X11ShmCapture::ensureHoldPixmap(const QSize &size)
{
    xcb_connection_t *c = connection()->get();
    if (m_holdPixmap && m_holdSize == size)
        return;
    if (m_holdPixmap)
        xcb_free_pixmap(c, m_holdPixmap);
    m_holdPixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, connection()->screen()->root_depth, m_holdPixmap, connection()->root(), uint16_t(size.width()),
                      uint16_t(size.height()));
    m_holdSize = size;
    if (!m_gc) {
        m_gc = xcb_generate_id(c);
        const uint32_t values[] = {0, 0};
        xcb_create_gc(c, m_gc, m_holdPixmap, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
    }
}

void X11ShmCapture::copyArea(uint32_t from, uint32_t to, const QRegion &area)
{
    xcb_connection_t *c = connection()->get();
    for (const QRect &r : area) {
        xcb_copy_area(c, from, to, m_gc, int16_t(r.x()), int16_t(r.y()), int16_t(r.x()), int16_t(r.y()),
                      uint16_t(r.width()), uint16_t(r.height()));
    }
}

void X11ShmCapture::fillBlack(uint32_t pixmap, const QRegion &area)
{
    if (area.isEmpty())
        return;
    std::vector<xcb_rectangle_t> rects;
    for (const QRect &r : area)
        rects.push_back({int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
    xcb_poly_fill_rectangle(connection()->get(), pixmap, m_gc, uint32_t(rects.size()), rects.data());
}

void X11ShmCapture::captureIntoFramePool(const QRect &source, const QRect &geometry, const QRegion &excluded)
{
    xcb_connection_t *c = connection()->get();
    // Clearing the damage before reading means a change during the read is seen next tick.
    xcb_damage_subtract(c, m_damage, XCB_NONE, XCB_NONE);
    X11ExclusionScene *scene = exclusionScene();
    if (scene)
        scene->rearmDamage();
    const QPoint origin = source.topLeft();
    const bool excluding = scene && !excluded.isEmpty();
    const QRegion unknown = excluding ? scene->uncovered(excluded).translated(-origin) : QRegion();
    // Where the previous frame shows an excluded window, it cannot stand in for what is beneath.
    const QRegion fromPrevious =
        excluding && m_previousPixmap ? unknown - scene->shownBeforeArea().translated(-origin) : QRegion();
    if (!unknown.isEmpty()) {
        ensureHoldPixmap(source.size());
        // Saved before the fill: the buffer filled next may be the previous frame's own.
        copyArea(m_previousPixmap, m_holdPixmap, fromPrevious);
    }
    X11ShmFramePool::Fill fill = m_frames->beginFill(origin);
    if (!fill.buffer) {
        // Every buffer is held: the frame is dropped, and read again next tick.
        countDroppedFrame();
        return;
    }
    const uint32_t target = m_frames->pixmapOf(fill);
    if (excluding) {
        scene->paint(target, origin, excluded);
        if (!unknown.isEmpty()) {
            // Without an earlier picture of the place (the first frame, or the window showed there).
            copyArea(m_holdPixmap, target, fromPrevious);
            fillBlack(target, unknown - fromPrevious);
        }
    }
    // The excluded windows were found before the copies; one that moved in between would show.
    X11ExclusionScene::PlaceCheck places = scene ? scene->sendPlaceCheck() : X11ExclusionScene::PlaceCheck();
    // The answer comes after the copies are done; the buffer is complete then.
    xcb_get_input_focus_reply_t *sync = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const bool answered = sync != nullptr;
    std::free(sync);
    const bool held = !scene || scene->placesHeld(places);
    if (!answered || !m_frames->finish(fill, excluded.translated(-origin))) {
        qWarning().noquote() << kPrefix << "复制到共享内存帧缓冲失败";
        reportRuntimeFailure(QStringLiteral("桌面复制访问丢失"));
        return;
    }
    // Dropped; the buffer goes back to the pool, and the screen is read again.
    if (!held) {
        readAgainAtOnce();
        return;
    }
    m_dirty = false;
    m_lastExcluded = excluded;
    m_previousPixmap = target;
    emitFrame(std::move(fill.buffer), geometry);
}

void X11ShmCapture::captureThroughSegment(const QRect &source, const QRect &geometry, const QRegion &excluded)
{
    xcb_connection_t *c = connection()->get();
    const std::size_t bytes = std::size_t(source.width()) * source.height() * 4;
    if (!m_segment->ensureSize(bytes)) {
        reportRuntimeFailure(QStringLiteral("桌面复制访问丢失"));
        return;
    }
    // Clearing the damage before reading means a change during the read is seen next tick.
    xcb_damage_subtract(c, m_damage, XCB_NONE, XCB_NONE);
    if (X11ExclusionScene *scene = exclusionScene())
        scene->rearmDamage();
    xcb_generic_error_t *error = nullptr;
    const xcb_shm_get_image_cookie_t image =
        xcb_shm_get_image(c, connection()->root(), source.x(), source.y(), source.width(), source.height(), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment->id(), 0);
    BeneathReads beneath = sendBeneathReads(source, excluded);
    xcb_shm_get_image_reply_t *reply = xcb_shm_get_image_reply(c, image, &error);
    if (!reply) {
        qWarning().noquote() << kPrefix << "xcb_shm_get_image 失败, 错误码:" << (error ? error->error_code : 0);
        std::free(error);
        applyBeneathReads(beneath, nullptr);
        reportRuntimeFailure(QStringLiteral("桌面复制访问丢失"));
        return;
    }
    std::free(reply);

    std::shared_ptr<FrameBuffer> buffer = takePixels(m_segment->data(), source.width() * 4, source.size(), true);
    const bool held = applyBeneathReads(beneath, buffer.get());
    // A frame dropped (for want of a buffer, or read while an excluded window moved) is read
    // again, even on a still screen.
    m_dirty = !buffer || !held;
    if (m_dirty)
        return;
    m_lastExcluded = excluded;
    emitFrame(std::move(buffer), geometry);
}
