/*
 * Presents a shared CPU buffer as a frame: size and format are copied once at construction, while
 * the pixel address is read from the buffer on request.
 */
#include "CpuFrameData.h"

CpuFrameData::CpuFrameData(std::shared_ptr<const FrameBuffer> buffer, QObject *parent)
    : FrameData(parent)
    , m_buffer(std::move(buffer))
{
    if (m_buffer) {
        setSize(m_buffer->size());
        setTextureFormat(m_buffer->format());
    }
}

CpuFrameData::~CpuFrameData() = default;

void *CpuFrameData::nativeTexture() const
{
    return m_buffer ? const_cast<uint8_t *>(m_buffer->constData(0)) : nullptr;
}

QString CpuFrameData::platform() const
{
    return QStringLiteral("cpu");
}
