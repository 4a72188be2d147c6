#pragma once

#include "FrameBuffer.h"

#include <memory>
#include <mutex>
#include <vector>

// A fixed number of frame buffers that producers fill and receivers hold by shared reference.
// A buffer goes back to its pool when the last reference drops, on whatever thread that
// happens; while anybody holds it, nobody else can get it, so held pixels never change.
// When every buffer is out, acquire() returns null and the producer drops its frame: that is
// the back-pressure of the whole frame road.
class VELRECORDER_CORE_EXPORT FrameBufferPool : public std::enable_shared_from_this<FrameBufferPool>
{
public:
    static std::shared_ptr<FrameBufferPool> create(int capacity);
    // A pool of exactly these buffers (e.g. over provided memory): it never makes others, and
    // acquire() fails for a frame larger than a buffer.
    static std::shared_ptr<FrameBufferPool> create(std::vector<std::unique_ptr<FrameBuffer>> buffers);
    ~FrameBufferPool();

    FrameBufferPool(const FrameBufferPool &) = delete;
    FrameBufferPool &operator=(const FrameBufferPool &) = delete;

    // A writable buffer laid out for the format and size, or null when all buffers are in use
    // (or the format or size is unusable). Hand it on as std::shared_ptr<const FrameBuffer>.
    std::shared_ptr<FrameBuffer> acquire(FrameData::TextureFormat format, const QSize &size);

    int capacity() const { return m_capacity; }
    // Buffers that acquire() could hand out now.
    int available() const;

private:
    explicit FrameBufferPool(int capacity);
    void recycle(FrameBuffer *buffer);

    const int m_capacity;
    mutable std::mutex m_mutex;
    int m_outstanding = 0;
    std::vector<std::unique_ptr<FrameBuffer>> m_idle;
};
