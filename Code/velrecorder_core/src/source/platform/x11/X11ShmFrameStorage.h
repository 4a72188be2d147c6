#pragma once

#include "frames/FrameBufferStorage.h"

#include <memory>

#include <xcb/shm.h>

class X11ShmLink;

// One frame buffer's memory: a System V segment mapped here and attached to the X server.
// Freed when its buffer is: detached from the server while the link's connection lives, then
// unmapped.
class X11ShmFrameStorage : public FrameBufferStorage
{
public:
    X11ShmFrameStorage(std::shared_ptr<X11ShmLink> link, xcb_shm_seg_t seg, uint8_t *address, std::size_t size);
    ~X11ShmFrameStorage() override;

    uint8_t *bytes() override { return m_address; }
    std::size_t capacity() const override { return m_size; }
    xcb_shm_seg_t segment() const { return m_seg; }

private:
    std::shared_ptr<X11ShmLink> m_link;
    xcb_shm_seg_t m_seg;
    uint8_t *m_address;
    std::size_t m_size;
};
