#pragma once

#include "CameraSample.h"
#include "frames/FrameBuffer.h"
#include "frames/FrameData.h"
#include "velrecorder_core_global.h"

#include <memory>

class FrameBufferPool;
class MjpegDecoder;

// Turns what a camera delivers into a pooled frame buffer: NV12 straight through, everything
// else as BGRA. Every sample is checked against its size and row stride before a byte is read;
// a sample that does not hold a whole picture gives no buffer. Used by one thread at a time.
class VELRECORDER_CORE_EXPORT CameraFrameConverter
{
public:
    explicit CameraFrameConverter(std::shared_ptr<FrameBufferPool> pool);
    ~CameraFrameConverter();
    CameraFrameConverter(const CameraFrameConverter &) = delete;
    CameraFrameConverter &operator=(const CameraFrameConverter &) = delete;

    // The frame format the capture delivers for a native layout: NV12 for NV12 of even size,
    // BGRA8 for everything else.
    static FrameData::TextureFormat outputFormat(CameraPixelFormat native, const QSize &size);

    // Null when the sample is short, its stride too small, its picture undecodable, the output
    // format impossible for it, or every pooled buffer is in use.
    std::shared_ptr<const FrameBuffer> convert(const CameraSample &sample, FrameData::TextureFormat output);

private:
    std::shared_ptr<FrameBuffer> toNv12(const CameraSample &sample);
    std::shared_ptr<FrameBuffer> toBgra(const CameraSample &sample);
    std::shared_ptr<FrameBuffer> packedToBgra(const CameraSample &sample, int bytesPerPixel);
    std::shared_ptr<FrameBuffer> decodeMjpeg(const CameraSample &sample);

    std::shared_ptr<FrameBufferPool> m_pool;
    std::unique_ptr<MjpegDecoder> m_mjpeg;
    int m_decodeFailures = 0;
};
