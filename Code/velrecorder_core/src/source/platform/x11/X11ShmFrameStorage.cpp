/*
 * Holds one shared-memory segment for a frame buffer, and on destruction detaches it through the
 * link before unmapping it here.
 */
#include "X11ShmFrameStorage.h"

#include "X11ShmLink.h"

#include <sys/shm.h>

X11ShmFrameStorage::X11ShmFrameStorage(std::shared_ptr<X11ShmLink> link, xcb_shm_seg_t seg, uint8_t *address,
                                       std::size_t size)
    : m_link(std::move(link))
    , m_seg(seg)
    , m_address(address)
    , m_size(size)
{
}

X11ShmFrameStorage::~X11ShmFrameStorage()
{
    m_link->detach(m_seg);
    shmdt(m_address);
}
