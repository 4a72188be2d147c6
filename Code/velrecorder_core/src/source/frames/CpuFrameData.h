#pragma once

#include "FrameBuffer.h"
#include "FrameData.h"

#include <memory>

// A frame whose pixels are a pooled CPU buffer (platform "cpu"). The frame object follows the
// one-final-owner rule of FrameData; the buffer is shared, so a receiver keeps the pixels past
// its call by keeping buffer(), not by copying.
class VELRECORDER_CORE_EXPORT CpuFrameData : public FrameData
{
    Q_OBJECT
public:
    // Takes size and textureFormat from the buffer; the other properties keep their defaults.
    explicit CpuFrameData(std::shared_ptr<const FrameBuffer> buffer, QObject *parent = nullptr);
    ~CpuFrameData() override;

    const std::shared_ptr<const FrameBuffer> &buffer() const { return m_buffer; }

    // The first plane's address (read only, whatever the pointer type says); null without a buffer.
    void *nativeTexture() const override;
    QString platform() const override;

private:
    std::shared_ptr<const FrameBuffer> m_buffer;
};
