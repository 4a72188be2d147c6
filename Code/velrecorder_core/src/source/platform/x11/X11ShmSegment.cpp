/*
 * Creates System V segments, maps them here and attaches them to the X server, with an owner
 * object that replaces its segment when a larger one is needed.
 */
#include "X11ShmSegment.h"

#include <QDebug>

#include <cstdlib>
#include <sys/ipc.h>
#include <sys/shm.h>

X11ShmSegment::X11ShmSegment(xcb_connection_t *connection)
    : m_connection(connection)
{
}

X11ShmSegment::~X11ShmSegment()
{
    release();
}

bool X11ShmSegment::createAttached(xcb_connection_t *connection, std::size_t bytes, xcb_shm_seg_t *seg, uint8_t **data)
{
    const int shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmId < 0) {
        qWarning() << "[X11] shmget failed for" << bytes << "bytes";
        return false;
    }
    void *address = shmat(shmId, nullptr, 0);
    if (address == reinterpret_cast<void *>(-1)) {
        // A System V segment outlives its creator unless removed, so the id must go on this path
        // too.
        shmctl(shmId, IPC_RMID, nullptr);
        qWarning() << "[X11] shmat failed";
        return false;
    }
    const xcb_shm_seg_t id = xcb_generate_id(connection);
    // The checked request waits for the server's verdict, which must come before the id is
    // removed.
    xcb_generic_error_t *error = xcb_request_check(connection, xcb_shm_attach_checked(connection, id, shmId, 0));
    // The server holds its own attachment now (or failed to); either way the id can go.
    shmctl(shmId, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        shmdt(address);
        qWarning() << "[X11] MIT-SHM attach refused";
        return false;
    }
    *seg = id;
    *data = static_cast<uint8_t *>(address);
    return true;
}

bool X11ShmSegment::ensureSize(std::size_t bytes)
{
    if (m_data && m_size >= bytes)
        return true;
    // The old segment goes first, so its contents are lost, and a failed creation leaves the
    // object empty with size 0.
    release();
    if (!createAttached(m_connection, bytes, &m_seg, &m_data))
        return false;
    m_size = bytes;
    return true;
}

void X11ShmSegment::release()
{
    // This makes a repeated release harmless, including the one from the destructor.
    if (!m_data)
        return;
    xcb_shm_detach(m_connection, m_seg);
    xcb_flush(m_connection);
    shmdt(m_data);
    m_data = nullptr;
    m_seg = 0;
    m_size = 0;
}
