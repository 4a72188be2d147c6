#pragma once

#include "frames/FrameBufferPool.h"

#include <QRect>
#include <QRegion>

#include <memory>
#include <vector>

#include <xcb/shm.h>
#include <xcb/xcb.h>

// Frame buffers that are themselves MIT-SHM pixmaps, so that the X server copies the screen
// straight into a frame and nothing is copied again in this process. All segments are made,
// attached and their pages made when the pool is made, before capture starts, and the pool
// never grows: a segment made while capturing costs too long on a loaded machine.
//
// Each buffer remembers the area in which it no longer matches the screen (changes reported
// since it was last filled, and what was painted into it afterwards); filling it copies only
// that area (whole rows of it where rows have no padding), so a small change on a large
// screen costs little. A buffer is only written while
// the pool hands it out to nobody else; held frames keep their pixels.
class X11ShmFramePool
{
public:
    // Whether the server can make pixmaps over shared memory in the layout of our buffers.
    static bool isSupported(xcb_connection_t *connection);
    // A pool of `count` buffers for BGRA frames of `frameSize`, drawn from the root window;
    // null (with the reason logged) when the server or the system refuses.
    static std::unique_ptr<X11ShmFramePool> create(xcb_connection_t *connection, xcb_window_t root, uint8_t depth,
                                                   const QSize &frameSize, int count);
    ~X11ShmFramePool();

    X11ShmFramePool(const X11ShmFramePool &) = delete;
    X11ShmFramePool &operator=(const X11ShmFramePool &) = delete;

    const std::shared_ptr<FrameBufferPool> &pool() const { return m_pool; }
    QSize frameSize() const { return m_frameSize; }

    // The screen changed inside `area` (frame coordinates): every buffer is stale there.
    void markChanged(const QRegion &area);

    struct Slot;
    struct Fill
    {
        std::shared_ptr<FrameBuffer> buffer;
        Slot *slot = nullptr;
        std::vector<xcb_void_cookie_t> copies;
        std::vector<xcb_shm_get_image_cookie_t> reads;
        QRegion area;
    };
    // Fills the buffer that comes next with the screen now, so that the first frame does not
    // wait for the server's first touch of a segment; false when the server refused.
    bool prime(const QPoint &sourceOrigin);
    // Takes a free buffer and asks the server to copy its stale part from the root window's
    // rectangle of frameSize() at sourceOrigin. The copy is done once any later request has
    // been answered; then call finish(). An empty buffer member means the pool was empty.
    Fill beginFill(const QPoint &sourceOrigin);
    // After the server has answered a later request: makes the copied pixels opaque; the
    // buffer is then up to date except for `paintedOver` (frame coordinates), which the caller
    // drew into it otherwise (made opaque too) and which is read again the next time this
    // buffer is filled. False when the server refused a copy.
    bool finish(const Fill &fill, const QRegion &paintedOver);
    // The pixmap over the buffer of a fill, for drawing into it between beginFill and finish.
    static uint32_t pixmapOf(const Fill &fill) { return fill.slot ? fill.slot->pixmap : 0; }

    // One buffer and its pixmap (for Fill; callers only pass it back).
    struct Slot
    {
        FrameBuffer *buffer = nullptr;
        uint32_t segment = 0;
        uint32_t pixmap = 0;
        QRegion stale;
    };

private:
    X11ShmFramePool(xcb_connection_t *connection, xcb_window_t root, const QSize &frameSize);
    Slot *slotOf(const FrameBuffer *buffer);
    void sendCopies(Fill &fill, const QPoint &sourceOrigin);

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    QSize m_frameSize;
    uint32_t m_gc = 0;
    std::vector<Slot> m_slots;
    std::shared_ptr<FrameBufferPool> m_pool;
};
