#include "X11ShmFramePool.h"

#include "X11ShmSegment.h"

#include <QDebug>

#include <cstdlib>
#include <sys/mman.h>
#include <sys/shm.h>

#include <xcb/shm.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// More rectangles than this are copied as their bounding box: one large request costs the
// server less than many small ones.
constexpr int kMaxCopyRects = 16;

// The X server leaves the padding byte of depth-24 pixels undefined; it becomes an opaque
// alpha. Only pixels that need it are written: a server that keeps the padding of the pixmap
// it copies into leaves it opaque from the first fill on, and reading alone costs half.
void makeOpaque(uint8_t *row, int pixels)
{
    int x = 0;
#ifdef __SSE2__
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    for (; x + 4 <= pixels; x += 4) {
        auto *p = reinterpret_cast<__m128i *>(row + x * 4);
        const __m128i v = _mm_loadu_si128(p);
        const __m128i fixed = _mm_or_si128(v, opaque);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, fixed)) != 0xffff)
            _mm_storeu_si128(p, fixed);
    }
#endif
    auto *p = reinterpret_cast<uint32_t *>(row);
    for (; x < pixels; ++x)
        p[x] |= 0xff000000u;
}

// What FrameBuffer lays out for a BGRA row.
int bgraStride(int width)
{
    return (width * 4 + 63) / 64 * 64;
}
} // namespace

bool X11ShmFramePool::isSupported(xcb_connection_t *connection)
{
    xcb_shm_query_version_reply_t *version =
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr);
    const bool supported = version && version->shared_pixmaps && version->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
    std::free(version);
    return supported;
}

X11ShmFramePool::X11ShmFramePool(xcb_connection_t *connection, xcb_window_t root, const QSize &frameSize)
    : m_connection(connection)
    , m_root(root)
    , m_frameSize(frameSize)
{
}

std::unique_ptr<X11ShmFramePool> X11ShmFramePool::create(xcb_connection_t *connection, xcb_window_t root,
                                                         uint8_t depth, const QSize &frameSize, int count)
{
    if (!FrameBuffer::isSupported(FrameData::TextureFormat_BGRA8, frameSize) || count <= 0)
        return nullptr;
    std::unique_ptr<X11ShmFramePool> result(new X11ShmFramePool(connection, root, frameSize));
    // A pixmap as wide as a padded row: its rows then lie exactly where FrameBuffer puts them.
    const int stride = bgraStride(frameSize.width());
    const std::size_t bytes = std::size_t(stride) * std::size_t(frameSize.height());
    std::vector<std::unique_ptr<FrameBuffer>> buffers;
    for (int i = 0; i < count; ++i) {
        Slot slot;
        uint8_t *address = nullptr;
        if (!X11ShmSegment::createAttached(connection, bytes, &slot.segment, &address))
            return nullptr;
        // The memory stays mapped as long as a frame holds the buffer, also after the pool and
        // the server let go of it.
        std::shared_ptr<uint8_t> memory(address, [](uint8_t *p) { shmdt(p); });
        // Every page is made now rather than on the first frames, in one call: touching them
        // one by one costs a fault each, which on a virtual machine adds up to a good part of
        // a second for a pool. The server's own mapping still faults on its first copy.
#ifdef MADV_POPULATE_WRITE
        madvise(address, bytes, MADV_POPULATE_WRITE);
#endif
        slot.pixmap = xcb_generate_id(connection);
        xcb_generic_error_t *error = xcb_request_check(
            connection, xcb_shm_create_pixmap_checked(connection, slot.pixmap, root, uint16_t(stride / 4),
                                                      uint16_t(frameSize.height()), depth, slot.segment, 0));
        if (error) {
            std::free(error);
            xcb_shm_detach(connection, slot.segment);
            qWarning() << "[X11] MIT-SHM pixmap refused";
            return nullptr;
        }
        std::unique_ptr<FrameBuffer> buffer =
            FrameBuffer::overMemory(std::move(memory), bytes, FrameData::TextureFormat_BGRA8, frameSize);
        if (!buffer || buffer->stride(0) != stride) {
            xcb_free_pixmap(connection, slot.pixmap);
            xcb_shm_detach(connection, slot.segment);
            qWarning() << "[X11] frame layout does not match the MIT-SHM pixmap";
            return nullptr;
        }
        slot.buffer = buffer.get();
        buffers.push_back(std::move(buffer));
        slot.stale = QRegion(QRect(QPoint(0, 0), frameSize));
        result->m_slots.push_back(slot);
    }
    // Reading the root window with its children, as the screen shows it.
    result->m_gc = xcb_generate_id(connection);
    const uint32_t values[] = {XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS, 0};
    xcb_create_gc(connection, result->m_gc, result->m_slots.front().pixmap,
                  XCB_GC_SUBWINDOW_MODE | XCB_GC_GRAPHICS_EXPOSURES, values);
    result->m_pool = FrameBufferPool::create(std::move(buffers));
    return result;
}

X11ShmFramePool::~X11ShmFramePool()
{
    // Only the server lets go here; frames still held keep their memory.
    if (m_gc)
        xcb_free_gc(m_connection, m_gc);
    for (const Slot &slot : m_slots) {
        xcb_free_pixmap(m_connection, slot.pixmap);
        xcb_shm_detach(m_connection, slot.segment);
    }
    xcb_flush(m_connection);
}

void X11ShmFramePool::markChanged(const QRegion &area)
{
    for (Slot &slot : m_slots)
        slot.stale += area;
}

X11ShmFramePool::Slot *X11ShmFramePool::slotOf(const FrameBuffer *buffer)
{
    for (Slot &slot : m_slots) {
        if (slot.buffer == buffer)
            return &slot;
    }
    return nullptr;
}

X11ShmFramePool::Fill X11ShmFramePool::beginFill(const QPoint &sourceOrigin)
{
    Fill fill;
    fill.buffer = m_pool->acquire(FrameData::TextureFormat_BGRA8, m_frameSize);
    fill.slot = fill.buffer ? slotOf(fill.buffer.get()) : nullptr;
    if (!fill.slot) {
        fill.buffer.reset();
        return fill;
    }
    sendCopies(fill, sourceOrigin);
    return fill;
}

void X11ShmFramePool::sendCopies(Fill &fill, const QPoint &sourceOrigin)
{
    const QRect frame(QPoint(0, 0), m_frameSize);
    fill.area = fill.slot->stale & frame;
    if (fill.area.isEmpty())
        return;
    const int stride = fill.slot->buffer->stride(0);
    if (stride == m_frameSize.width() * 4) {
        // Rows without padding are what an image read into shared memory writes: whole rows
        // of the stale bands go straight into place. The server copies image reads with
        // memcpy, several times faster than a copy between drawables, so this costs it less
        // even where the bands are much wider than the change.
        QRegion bands;
        for (const QRect &r : fill.area)
            bands += QRect(0, r.y(), m_frameSize.width(), r.height());
        fill.area = bands;
        for (const QRect &r : bands) {
            fill.reads.push_back(xcb_shm_get_image(m_connection, m_root, int16_t(sourceOrigin.x()),
                                                   int16_t(sourceOrigin.y() + r.y()), uint16_t(r.width()),
                                                   uint16_t(r.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                   fill.slot->segment, uint32_t(r.y()) * uint32_t(stride)));
        }
        return;
    }
    if (fill.area.rectCount() > kMaxCopyRects)
        fill.area = QRegion(fill.area.boundingRect());
    for (const QRect &r : fill.area) {
        fill.copies.push_back(xcb_copy_area_checked(m_connection, m_root, fill.slot->pixmap, m_gc,
                                                    int16_t(sourceOrigin.x() + r.x()), int16_t(sourceOrigin.y() + r.y()),
                                                    int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()),
                                                    uint16_t(r.height())));
    }
}

bool X11ShmFramePool::prime(const QPoint &sourceOrigin)
{
    // Through the pool, so that the buffer filled is the one it hands out next.
    Fill fill = beginFill(sourceOrigin);
    if (!fill.buffer)
        return false;
    xcb_get_input_focus_reply_t *sync = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
    const bool answered = sync != nullptr;
    std::free(sync);
    return finish(fill, QRegion()) && answered;
}

bool X11ShmFramePool::finish(const Fill &fill, const QRegion &paintedOver)
{
    bool ok = fill.slot != nullptr;
    // The copies were answered before the caller's later reply, so no check waits here.
    for (const xcb_void_cookie_t &copy : fill.copies) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, copy)) {
            qWarning() << "[X11] copy into MIT-SHM pixmap failed, error code" << error->error_code;
            std::free(error);
            ok = false;
        }
    }
    for (const xcb_shm_get_image_cookie_t &read : fill.reads) {
        xcb_generic_error_t *error = nullptr;
        std::free(xcb_shm_get_image_reply(m_connection, read, &error));
        if (error) {
            qWarning() << "[X11] xcb_shm_get_image into a frame failed, error code" << error->error_code;
            std::free(error);
            ok = false;
        }
    }
    if (!ok)
        return false;
    FrameBuffer &buffer = *fill.slot->buffer;
    for (const QRect &r : fill.area | (paintedOver & QRect(QPoint(0, 0), m_frameSize))) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            makeOpaque(buffer.data(0) + std::size_t(y) * buffer.stride(0) + std::size_t(r.x()) * 4, r.width());
    }
    fill.slot->stale = paintedOver;
    return true;
}
