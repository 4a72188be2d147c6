#pragma once

#include "FrameData.h"

#include <QSize>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The pixels of one frame in CPU memory: one plane for packed formats (BGRA8, RGBA8, ...),
// two for NV12/NV21 (luma, then interleaved chroma at half height). Rows are padded to a
// multiple of 64 bytes. A buffer is written by its producer while it holds the only reference
// and never changes after it has been handed on (see FrameBufferPool).
class VELRECORDER_CORE_EXPORT FrameBuffer
{
public:
    static constexpr int kMaxPlanes = 2;

    FrameData::TextureFormat format() const { return m_format; }
    QSize size() const { return m_size; }
    int planeCount() const { return m_planeCount; }
    int stride(int plane) const { return m_strides[plane]; }
    int planeHeight(int plane) const { return m_planeHeights[plane]; }
    const uint8_t *constData(int plane) const { return base() + m_offsets[plane]; }
    uint8_t *data(int plane) { return base() + m_offsets[plane]; }
    std::size_t byteSize() const { return m_byteSize; }
    // YUV formats: luma and chroma use the whole byte range (otherwise video range, 16-235).
    bool isFullRange() const { return m_fullRange; }
    void setFullRange(bool full) { m_fullRange = full; }

    // Bytes per pixel of a packed format, 0 for the planar ones.
    static int bytesPerPixel(FrameData::TextureFormat format);
    static bool isSupported(FrameData::TextureFormat format, const QSize &size);

    // A buffer over memory that somebody else provides (a shared-memory segment the X server
    // writes into), laid out for a format and size: it never grows past `capacity` bytes, and
    // the memory is let go through `memory`'s deleter when the buffer is destroyed. Null when
    // the layout does not fit. Hand it to FrameBufferPool::create.
    static std::unique_ptr<FrameBuffer> overMemory(std::shared_ptr<uint8_t> memory, std::size_t capacity,
                                                   FrameData::TextureFormat format, const QSize &size);
    FrameBuffer() = default;

private:
    friend class FrameBufferPool;
    // Lays the buffer out for a format and size, reusing the storage when it is large enough;
    // false when provided memory is too small for it.
    bool reshape(FrameData::TextureFormat format, const QSize &size);
    const uint8_t *base() const { return m_memory ? m_memory.get() : m_storage.data(); }
    uint8_t *base() { return m_memory ? m_memory.get() : m_storage.data(); }

    FrameData::TextureFormat m_format = FrameData::TextureFormat_BGRA8;
    QSize m_size;
    int m_planeCount = 0;
    int m_strides[kMaxPlanes] = {};
    int m_planeHeights[kMaxPlanes] = {};
    std::size_t m_offsets[kMaxPlanes] = {};
    std::size_t m_byteSize = 0;
    bool m_fullRange = false;
    std::vector<uint8_t> m_storage;
    std::shared_ptr<uint8_t> m_memory;
    std::size_t m_memoryCapacity = 0;
};
