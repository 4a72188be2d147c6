#pragma once

#include "frames/FrameBufferStorage.h"

#include <memory>
#include <mutex>

#include <xcb/shm.h>
#include <xcb/xcb.h>

// The X connection that a capture's shared-memory frame buffers are attached to, shared with
// those buffers. A buffer may be released on any thread, and after the capture has closed its
// connection; it then only unmaps its memory (the server dropped its side with the connection).
class X11ShmLink : public std::enable_shared_from_this<X11ShmLink>
{
public:
    static std::shared_ptr<X11ShmLink> create(xcb_connection_t *connection);

    // Pool memory whose blocks are segments attached through this link; the X server writes an
    // image into one with xcb_shm_get_image (rows packed at 32 bits per pixel).
    FrameBufferMemory frameMemory();
    // Call before the connection is closed; later releases no longer talk to the server.
    void close();
    void detach(xcb_shm_seg_t seg);

private:
    explicit X11ShmLink(xcb_connection_t *connection);

    std::mutex m_mutex;
    xcb_connection_t *m_connection;
};
