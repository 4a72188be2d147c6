/*
 * Computes where the planes of a frame lie in one contiguous block of memory, either the buffer's
 * own vector or memory provided from outside. Formats and sizes are checked by isSupported()
 * beforehand, because reshape() does its arithmetic without checking them again.
 */
#include "FrameBuffer.h"

namespace {
constexpr int kRowAlignment = 64;

int alignedRow(int bytes)
{
    // Rounds up: 1366 BGRA pixels take 5464 bytes, which become 86 * 64 = 5504.
    return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

bool isPlanar(FrameData::TextureFormat format)
{
    return format == FrameData::TextureFormat_NV12 || format == FrameData::TextureFormat_NV21;
}
} // namespace

int FrameBuffer::bytesPerPixel(FrameData::TextureFormat format)
{
    switch (format) {
    case FrameData::TextureFormat_RGBA8:
    case FrameData::TextureFormat_BGRA8:
    case FrameData::TextureFormat_RGB10A2:
        return 4;
    case FrameData::TextureFormat_RGBA16F:
        return 8;
    case FrameData::TextureFormat_NV12:
    case FrameData::TextureFormat_NV21:
        return 0;
    }
    return 0;
}

bool FrameBuffer::isSupported(FrameData::TextureFormat format, const QSize &size)
{
    // 16384 is beyond any screen or camera and keeps every size computation far from overflow.
    constexpr int kMaxSide = 16384;
    if (size.width() <= 0 || size.height() <= 0 || size.width() > kMaxSide || size.height() > kMaxSide)
        return false;
    // Chroma is subsampled 2x2: the planar formats need even sizes.
    if (isPlanar(format))
        return size.width() % 2 == 0 && size.height() % 2 == 0;
    return bytesPerPixel(format) > 0;
}

std::unique_ptr<FrameBuffer> FrameBuffer::overMemory(std::shared_ptr<uint8_t> memory, std::size_t capacity,
                                                     FrameData::TextureFormat format, const QSize &size)
{
    if (!memory || !isSupported(format, size))
        return nullptr;
    auto buffer = std::make_unique<FrameBuffer>();
    buffer->m_memory = std::move(memory);
    buffer->m_memoryCapacity = capacity;
    // The memory is set before this call, so reshape() checks the capacity instead of allocating.
    if (!buffer->reshape(format, size))
        return nullptr;
    return buffer;
}

bool FrameBuffer::reshape(FrameData::TextureFormat format, const QSize &size)
{
    m_format = format;
    m_size = size;
    // A reused buffer would otherwise keep the range flag of its previous frame.
    m_fullRange = false;
    if (isPlanar(format)) {
        m_planeCount = 2;
        // Chroma has half the samples per row but two bytes for each, so its rows are as long as
        // luma's. At 1920x1080 chroma starts at 1920 * 1080 = 2073600 and the total is 3110400
        // bytes.
        m_strides[0] = m_strides[1] = alignedRow(size.width());
        m_planeHeights[0] = size.height();
        m_planeHeights[1] = size.height() / 2;
    } else {
        m_planeCount = 1;
        m_strides[0] = alignedRow(size.width() * bytesPerPixel(format));
        m_planeHeights[0] = size.height();
        m_strides[1] = m_planeHeights[1] = 0;
    }
    std::size_t offset = 0;
    for (int plane = 0; plane < kMaxPlanes; ++plane) {
        m_offsets[plane] = offset;
        if (plane < m_planeCount)
            offset += std::size_t(m_strides[plane]) * std::size_t(m_planeHeights[plane]);
    }
    m_byteSize = offset;
    // On false the fields already describe the layout that did not fit, so the buffer must be
    // reshaped before use.
    if (m_memory)
        return m_byteSize <= m_memoryCapacity;
    // Storage never shrinks, so returning to a smaller size allocates nothing.
    if (m_storage.size() < m_byteSize)
        m_storage.resize(m_byteSize);
    return true;
}
