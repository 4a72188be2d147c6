#pragma once

#include <cstddef>
#include <cstdint>

#include <xcb/shm.h>
#include <xcb/xcb.h>

// A System V shared-memory segment attached to the X server, into which MIT-SHM image requests
// write. The segment is marked for removal as soon as the server has attached it, so it never
// outlives the process.
class X11ShmSegment
{
public:
    explicit X11ShmSegment(xcb_connection_t *connection);
    ~X11ShmSegment();

    X11ShmSegment(const X11ShmSegment &) = delete;
    X11ShmSegment &operator=(const X11ShmSegment &) = delete;

    // A new segment of `bytes`, mapped here (shmdt it) and attached to the server, already
    // marked for removal; false (with the reason logged) on failure.
    static bool createAttached(xcb_connection_t *connection, std::size_t bytes, xcb_shm_seg_t *seg, uint8_t **data);

    // Makes the segment at least `bytes` large (keeps it when it already is); false on failure.
    bool ensureSize(std::size_t bytes);
    void release();

    xcb_shm_seg_t id() const { return m_seg; }
    const uint8_t *data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    xcb_connection_t *m_connection;
    xcb_shm_seg_t m_seg = 0;
    uint8_t *m_data = nullptr;
    std::size_t m_size = 0;
};
