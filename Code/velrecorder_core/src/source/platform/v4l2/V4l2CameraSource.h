#pragma once

#include "camera/CameraSource.h"

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// One V4L2 capture node, read with memory-mapped buffers on a reader thread of its own. The
// chosen format is applied and streaming begins with the first read request, on that thread,
// so that a busy or failing device answers like any failed read (EBUSY: in use).
class VELRECORDER_CORE_EXPORT V4l2CameraSource : public CameraSource
{
public:
    // Null when the node cannot be opened as a video capture device (logged).
    static std::unique_ptr<V4l2CameraSource> open(const QString &nodePath);
    ~V4l2CameraSource() override;

    CameraFormatList nativeFormats() override;
    bool setFormat(const CameraFormat &format) override;
    CameraFormat currentFormat() const override { return m_format; }
    void setReadHandler(ReadHandler handler) override;
    int requestRead() override;
    void stop() override;

    static CameraPixelFormat pixelFormatFor(uint32_t fourcc);
    static CameraReadStatus statusForErrno(int error);

private:
    struct MappedBuffer
    {
        void *start = nullptr;
        std::size_t length = 0;
    };

    V4l2CameraSource(int fd, int wakeFd);
    void readerLoop();
    int startStreaming();
    void stopStreaming();
    // Waits for one picture and answers the pending request; false when stop() woke it.
    bool readOne();
    void answer(const CameraReadResult &result);
    int xioctl(unsigned long request, void *arg) const;

    const int m_fd;
    const int m_wakeFd;
    ReadHandler m_handler;
    CameraFormat m_format;

    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_pendingRequests = 0;
    bool m_stopping = false;

    // Reader thread only while it runs.
    bool m_streaming = false;
    std::vector<MappedBuffer> m_buffers;
    CameraSample m_sampleLayout;
};
