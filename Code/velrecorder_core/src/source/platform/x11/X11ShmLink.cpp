/*
 * Supplies frame buffers with shared memory tied to one X connection. The allocator, detach() and
 * close() take the same mutex, so the connection pointer cannot be cleared while one of them is
 * using it.
 */
#include "X11ShmLink.h"

#include "X11ShmFrameStorage.h"
#include "X11ShmSegment.h"

std::shared_ptr<X11ShmLink> X11ShmLink::create(xcb_connection_t *connection)
{
    return std::shared_ptr<X11ShmLink>(new X11ShmLink(connection));
}

X11ShmLink::X11ShmLink(xcb_connection_t *connection)
    : m_connection(connection)
{
}

FrameBufferMemory X11ShmLink::frameMemory()
{
    FrameBufferMemory memory;
    // ZPixmap rows of 32-bit pixels are padded to 32 bits: no padding at all.
    memory.rowAlignment = 4;
    // The allocator holds only a weak reference, so a pool that outlives the link gets null
    // instead of keeping the link alive.
    std::weak_ptr<X11ShmLink> weak = weak_from_this();
    memory.allocate = [weak](std::size_t bytes) -> std::unique_ptr<FrameBufferStorage> {
        const std::shared_ptr<X11ShmLink> link = weak.lock();
        if (!link)
            return nullptr;
        std::lock_guard<std::mutex> lock(link->m_mutex);
        xcb_shm_seg_t seg = 0;
        uint8_t *address = nullptr;
        if (!link->m_connection || !X11ShmSegment::attachNew(link->m_connection, bytes, &seg, &address))
            return nullptr;
        return std::make_unique<X11ShmFrameStorage>(link, seg, address, bytes);
    };
    return memory;
}

void X11ShmLink::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connection = nullptr;
}

void X11ShmLink::detach(xcb_shm_seg_t seg)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_connection)
        return;
    xcb_shm_detach(m_connection, seg);
    // A detach has no reply, so without the flush it could sit in the output buffer.
    xcb_flush(m_connection);
}
