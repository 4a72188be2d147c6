#include "FrameBufferPool.h"

std::shared_ptr<FrameBufferPool> FrameBufferPool::create(int capacity)
{
    return std::shared_ptr<FrameBufferPool>(new FrameBufferPool(capacity > 0 ? capacity : 1));
}

std::shared_ptr<FrameBufferPool> FrameBufferPool::create(std::vector<std::unique_ptr<FrameBuffer>> buffers)
{
    std::shared_ptr<FrameBufferPool> pool = create(int(buffers.size()));
    pool->m_idle = std::move(buffers);
    return pool;
}

FrameBufferPool::FrameBufferPool(int capacity)
    : m_capacity(capacity)
{
}

FrameBufferPool::~FrameBufferPool() = default;

std::shared_ptr<FrameBuffer> FrameBufferPool::acquire(FrameData::TextureFormat format, const QSize &size)
{
    if (!FrameBuffer::isSupported(format, size))
        return nullptr;

    std::unique_ptr<FrameBuffer> buffer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_outstanding >= m_capacity)
            return nullptr;
        ++m_outstanding;
        if (!m_idle.empty()) {
            buffer = std::move(m_idle.back());
            m_idle.pop_back();
        }
    }
    if (!buffer)
        buffer = std::make_unique<FrameBuffer>();
    // Allocation happens outside the lock; a pool whose frames change size reuses storage.
    if (!buffer->reshape(format, size)) {
        recycle(buffer.release());
        return nullptr;
    }

    // The buffer finds its way back even when the last reference drops after the pool's owner
    // let the pool go: then it is simply freed.
    std::weak_ptr<FrameBufferPool> weakPool = weak_from_this();
    return std::shared_ptr<FrameBuffer>(buffer.release(), [weakPool](FrameBuffer *released) {
        if (auto pool = weakPool.lock())
            pool->recycle(released);
        else
            delete released;
    });
}

int FrameBufferPool::available() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_capacity - m_outstanding;
}

void FrameBufferPool::recycle(FrameBuffer *buffer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_outstanding;
    m_idle.emplace_back(buffer);
}
