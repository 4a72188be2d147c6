/*
 * Reads pictures from a V4L2 capture node, one for each request. requestRead() counts a request
 * and wakes the reader thread, which starts the stream when it is not running, waits for a filled
 * driver buffer, passes it to the read handler and queues the buffer again. m_mutex guards the
 * stop flag and the request count; stream and buffers belong to the reader thread until stop() has
 * joined it. Handler and format have to be set before the first request, because the thread reads
 * both without a lock.
 */
#include "V4l2CameraSource.h"

#include <QDebug>
#include <QFile>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
constexpr unsigned kBufferCount = 4;
// Without a picture for this long the request is answered as a stream tick.
constexpr int kPictureWaitMs = 2000;

const QSize kSteppedCandidates[] = {{640, 480}, {1280, 720}, {1920, 1080}, {320, 240}, {3840, 2160}};

v4l2_format formatRequest(const CameraFormat &format)
{
    v4l2_format request {};
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.fmt.pix.width = uint32_t(format.size.width());
    request.fmt.pix.height = uint32_t(format.size.height());
    request.fmt.pix.pixelformat = format.fourcc;
    request.fmt.pix.field = V4L2_FIELD_ANY;
    return request;
}

// Steps count from the minimum, not from zero: with widths 160 to 1920 in steps of 16, 640 fits
// because 640 - 160 = 480 is divisible by 16, while 650 leaves a remainder of 10. The test for a
// step of 0 or 1 also keeps the modulo from dividing by zero.
bool fitsStepwise(const v4l2_frmsize_stepwise &s, const QSize &size)
{
    const auto fits = [](uint32_t value, uint32_t min, uint32_t max, uint32_t step) {
        return value >= min && value <= max && (step <= 1 || (value - min) % step == 0);
    };
    return fits(uint32_t(size.width()), s.min_width, s.max_width, s.step_width)
        && fits(uint32_t(size.height()), s.min_height, s.max_height, s.step_height);
}
} // namespace

std::unique_ptr<V4l2CameraSource> V4l2CameraSource::open(const QString &nodePath)
{
    // Non-blocking, so VIDIOC_DQBUF answers EAGAIN instead of holding the reader thread where
    // stop() could not reach it. O_CLOEXEC keeps programs started by this process from inheriting
    // the camera.
    const int fd = ::open(QFile::encodeName(nodePath).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        qWarning() << "[Camera] 激活设备失败" << nodePath << "errno=" << errno;
        return nullptr;
    }
    v4l2_capability cap {};
    // The capabilities field covers the whole device and device_caps only this node, so the latter
    // decides when the driver supplies it. A failed query counts as no capability and is refused
    // below.
    const uint32_t caps = ::ioctl(fd, VIDIOC_QUERYCAP, &cap) < 0
        ? 0
        : ((cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities);
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) {
        qWarning() << "[Camera] 激活设备失败" << nodePath << "不是视频捕获设备";
        ::close(fd);
        return nullptr;
    }
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        qWarning() << "[Camera] 激活设备失败" << nodePath << "errno=" << errno;
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<V4l2CameraSource>(new V4l2CameraSource(fd, wakeFd));
}

V4l2CameraSource::V4l2CameraSource(int fd, int wakeFd)
    : m_fd(fd)
    , m_wakeFd(wakeFd)
{
}

V4l2CameraSource::~V4l2CameraSource()
{
    // The reader thread uses both descriptors, so it has to be joined before they are closed.
    stop();
    ::close(m_wakeFd);
    ::close(m_fd);
}

// Returns 0 or the errno value. A call interrupted by a signal is repeated.
int V4l2CameraSource::xioctl(unsigned long request, void *arg) const
{
    int result;
    do {
        result = ::ioctl(m_fd, request, arg);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? errno : 0;
}

CameraPixelFormat V4l2CameraSource::pixelFormatFor(uint32_t fourcc)
{
    switch (fourcc) {
    case V4L2_PIX_FMT_NV12: return CameraPixelFormat::Nv12;
    case V4L2_PIX_FMT_XBGR32:
    case V4L2_PIX_FMT_ABGR32:
    case V4L2_PIX_FMT_BGR32: return CameraPixelFormat::Rgb32;
    case V4L2_PIX_FMT_YUYV: return CameraPixelFormat::Yuy2;
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: return CameraPixelFormat::Mjpg;
    case V4L2_PIX_FMT_RGB24: return CameraPixelFormat::Rgb24;
    case V4L2_PIX_FMT_BGR24: return CameraPixelFormat::Bgr24;
    default: break;
    }
    return CameraPixelFormat::Other;
}

// Condenses errno for the handler; the raw number travels beside it in errorCode. For example,
// EBUSY from VIDIOC_S_FMT becomes InUse, and ENODEV after unplugging becomes DeviceLost.
CameraReadStatus V4l2CameraSource::statusForErrno(int error)
{
    switch (error) {
    case EBUSY: return CameraReadStatus::InUse;
    case ENODEV:
    case ENXIO: return CameraReadStatus::DeviceLost;
    case EIO: return CameraReadStatus::GeneralFailure;
    case EINVAL: return CameraReadStatus::InvalidFormat;
    case ENOENT: return CameraReadStatus::NoDevice;
    case ENOSPC:
    case ENOMEM:
    case ENOBUFS: return CameraReadStatus::StreamStartFailed;
    default: break;
    }
    return CameraReadStatus::Unknown;
}

// Flattens three nested enumerations, pixel format, size and frame interval, into one list. Each
// counts its index up until the ioctl fails, which is how V4L2 marks the end.
CameraFormatList V4l2CameraSource::nativeFormats()
{
    CameraFormatList formats;
    const auto add = [&formats](uint32_t fourcc, const QSize &size, int fpsNum, int fpsDen) {
        CameraFormat format;
        format.index = formats.size();
        format.fourcc = fourcc;
        format.pixelFormat = pixelFormatFor(fourcc);
        format.size = size;
        format.fpsNumerator = fpsNum;
        format.fpsDenominator = fpsDen;
        formats.append(format);
    };
    const auto addRates = [this, &add](uint32_t fourcc, const QSize &size) {
        v4l2_frmivalenum ival {};
        ival.pixel_format = fourcc;
        ival.width = uint32_t(size.width());
        ival.height = uint32_t(size.height());
        bool any = false;
        for (ival.index = 0; xioctl(VIDIOC_ENUM_FRAMEINTERVALS, &ival) == 0; ++ival.index) {
            // Intervals are seconds per frame; the fastest and slowest of a range are offered.
            if (ival.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
                add(fourcc, size, int(ival.discrete.denominator), int(ival.discrete.numerator));
            } else {
                // The shortest interval is the highest rate: a range of 1/60 s to 1/5 s gives 60/1
                // and 5/1.
                add(fourcc, size, int(ival.stepwise.min.denominator), int(ival.stepwise.min.numerator));
                add(fourcc, size, int(ival.stepwise.max.denominator), int(ival.stepwise.max.numerator));
            }
            any = true;
            if (ival.type != V4L2_FRMIVAL_TYPE_DISCRETE)
                break;
        }
        // A rate of 0/1 records that none is known; startStreaming() then leaves the device's rate
        // alone.
        if (!any)
            add(fourcc, size, 0, 1);
    };

    v4l2_fmtdesc desc {};
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (desc.index = 0; xioctl(VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
        v4l2_frmsizeenum fsize {};
        fsize.pixel_format = desc.pixelformat;
        bool any = false;
        for (fsize.index = 0; xioctl(VIDIOC_ENUM_FRAMESIZES, &fsize) == 0; ++fsize.index) {
            any = true;
            if (fsize.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                addRates(desc.pixelformat, QSize(int(fsize.discrete.width), int(fsize.discrete.height)));
                continue;
            }
            // A range can hold very many sizes, so just the common ones that fit are listed,
            // followed by the largest.
            for (const QSize &candidate : kSteppedCandidates) {
                if (fitsStepwise(fsize.stepwise, candidate))
                    addRates(desc.pixelformat, candidate);
            }
            addRates(desc.pixelformat, QSize(int(fsize.stepwise.max_width), int(fsize.stepwise.max_height)));
            break;
        }
        if (!any) {
            // A driver that lists no sizes still has a current one.
            v4l2_format current {};
            current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            if (xioctl(VIDIOC_G_FMT, &current) == 0)
                addRates(desc.pixelformat, QSize(int(current.fmt.pix.width), int(current.fmt.pix.height)));
        }
    }
    return formats;
}

// Only a trial: VIDIOC_TRY_FMT leaves the device unchanged, and startStreaming() sets the format
// later.
bool V4l2CameraSource::setFormat(const CameraFormat &format)
{
    v4l2_format trial = formatRequest(format);
    m_format = format;
    const int error = xioctl(VIDIOC_TRY_FMT, &trial);
    // The driver has no trial call; the format stays as requested and VIDIOC_S_FMT settles it.
    if (error == ENOTTY)
        return true;
    if (error != 0)
        return false;
    // The device may round the size or even pick another layout; the capture follows it.
    m_format.size = QSize(int(trial.fmt.pix.width), int(trial.fmt.pix.height));
    m_format.fourcc = trial.fmt.pix.pixelformat;
    m_format.pixelFormat = pixelFormatFor(trial.fmt.pix.pixelformat);
    return true;
}

void V4l2CameraSource::setReadHandler(ReadHandler handler)
{
    m_handler = std::move(handler);
}

// Returns 0, or ESHUTDOWN after stop() or without a handler. Requests add up: three calls before
// the first picture lead to three handler calls, unless stop() comes first.
int V4l2CameraSource::requestRead()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping || !m_handler)
        return ESHUTDOWN;
    if (!m_reader.joinable())
        m_reader = std::thread(&V4l2CameraSource::readerLoop, this);
    ++m_pendingRequests;
    m_wake.notify_one();
    return 0;
}

// The thread may sleep in two places, so both are woken: the condition variable between requests
// and the eventfd during poll(). Buffers are unmapped after the join because the handler may be
// reading one until then. Must not be called from the handler, which runs on the thread joined
// here.
void V4l2CameraSource::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_wake.notify_one();
    }
    // The eventfd is not read back, so it stays readable and a poll() that begins after this write
    // returns at once.
    const uint64_t one = 1;
    (void)!::write(m_wakeFd, &one, sizeof one);
    if (m_reader.joinable())
        m_reader.join();
    stopStreaming();
}

void V4l2CameraSource::readerLoop()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || m_pendingRequests > 0; });
            if (m_stopping)
                return;
        }
        if (!m_streaming) {
            if (const int error = startStreaming()) {
                CameraReadResult result;
                result.status = statusForErrno(error);
                result.errorCode = error;
                answer(result);
                continue;
            }
        }
        if (!readOne())
            return;
    }
}

// The handler runs without the mutex, so it may call requestRead() itself. The count drops only
// afterwards: a handler that asks for the next picture moves it from 1 to 2, then it returns to 1
// and the loop goes on without sleeping.
void V4l2CameraSource::answer(const CameraReadResult &result)
{
    m_handler(result);
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_pendingRequests;
}

// Returns 0 or an errno value. The order matters to V4L2: the format decides the buffer size, so
// it precedes the buffer request, and the buffers are mapped and queued before streaming starts.
int V4l2CameraSource::startStreaming()
{
    v4l2_format format = formatRequest(m_format);
    if (const int error = xioctl(VIDIOC_S_FMT, &format))
        return error;
    const v4l2_pix_format &pix = format.fmt.pix;
    m_sampleLayout = CameraSample();
    m_sampleLayout.pixelFormat = pixelFormatFor(pix.pixelformat);
    m_sampleLayout.size = QSize(int(pix.width), int(pix.height));
    m_sampleLayout.bytesPerLine = m_sampleLayout.pixelFormat == CameraPixelFormat::Mjpg ? 0 : int(pix.bytesperline);
    // Limited range unless the device reports full range (or a JPEG colour space).
    uint32_t quantization = pix.quantization;
    if (quantization == V4L2_QUANTIZATION_DEFAULT)
        quantization = V4L2_MAP_QUANTIZATION_DEFAULT(false, pix.colorspace, pix.ycbcr_enc);
    m_sampleLayout.range = quantization == V4L2_QUANTIZATION_FULL_RANGE ? CameraColorRange::Full
                                                                        : CameraColorRange::Limited;

    // V4L2 takes seconds per frame, hence the swap: 30000/1001 frames per second is sent as
    // 1001/30000.
    if (m_format.fpsNumerator > 0 && m_format.fpsDenominator > 0) {
        v4l2_streamparm parm {};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        parm.parm.capture.timeperframe.numerator = uint32_t(m_format.fpsDenominator);
        parm.parm.capture.timeperframe.denominator = uint32_t(m_format.fpsNumerator);
        // Not every driver sets a rate; it keeps its own then.
        xioctl(VIDIOC_S_PARM, &parm);
    }

    v4l2_requestbuffers request {};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (const int error = xioctl(VIDIOC_REQBUFS, &request))
        return error;
    // The count now holds what the driver granted, which may differ from 4. With a single buffer
    // the driver would have none to fill while the handler reads it.
    if (request.count < 2) {
        stopStreaming();
        return ENOMEM;
    }
    for (uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer {};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        int error = xioctl(VIDIOC_QUERYBUF, &buffer);
        void *start = MAP_FAILED;
        if (!error) {
            start = ::mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, buffer.m.offset);
            if (start == MAP_FAILED)
                error = errno;
        }
        if (!error) {
            // Recorded before queueing, so stopStreaming() unmaps it if the next call fails.
            // Entries go in by ascending index, so m_buffers[i] is the driver's buffer i, which
            // readOne() relies on.
            m_buffers.push_back({start, buffer.length});
            error = xioctl(VIDIOC_QBUF, &buffer);
        }
        if (error) {
            stopStreaming();
            return error;
        }
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (const int error = xioctl(VIDIOC_STREAMON, &type)) {
        stopStreaming();
        return error;
    }
    m_streaming = true;
    return 0;
}

void V4l2CameraSource::stopStreaming()
{
    if (m_streaming) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        xioctl(VIDIOC_STREAMOFF, &type);
        m_streaming = false;
    }
    for (const MappedBuffer &buffer : m_buffers)
        ::munmap(buffer.start, buffer.length);
    if (!m_buffers.empty()) {
        m_buffers.clear();
        // A request with count 0 frees the driver's buffers. It follows munmap() because a driver
        // may answer EBUSY while they are mapped.
        v4l2_requestbuffers release {};
        release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        release.memory = V4L2_MEMORY_MMAP;
        xioctl(VIDIOC_REQBUFS, &release);
    }
}

// Gives one answer and returns true, or returns false without an answer when stop() was called.
bool V4l2CameraSource::readOne()
{
    for (;;) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, 2, kPictureWaitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (fds[1].revents)
            return false;
        CameraReadResult result;
        if (ready < 0) {
            result.status = statusForErrno(errno);
            result.errorCode = errno;
            answer(result);
            return true;
        }
        if (ready == 0) {
            answer(result);  // a tick: nothing arrived in time
            return true;
        }

        v4l2_buffer buffer {};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        // poll() also returns when the node reports an error; the errno of this call then tells
        // what happened.
        if (const int error = xioctl(VIDIOC_DQBUF, &buffer)) {
            if (error == EAGAIN)
                continue;
            if (error == EPIPE) {
                result.endOfStream = true;
            } else {
                result.status = statusForErrno(error);
                result.errorCode = error;
            }
            answer(result);
            return true;
        }
        if (buffer.index >= m_buffers.size()) {
            result.status = CameraReadStatus::GeneralFailure;
            result.errorCode = EIO;
            answer(result);
            return true;
        }
        // The driver's byte count is trusted only as far as the mapping reaches.
        CameraSample sample = m_sampleLayout;
        sample.data = static_cast<const uint8_t *>(m_buffers[buffer.index].start);
        sample.length = std::min<std::size_t>(buffer.bytesused, m_buffers[buffer.index].length);
        // The sample is a local that points into the mapped buffer, and the buffer goes back to
        // the driver right after the answer. A handler that needs the picture longer has to copy
        // it before it returns.
        result.sample = &sample;
        answer(result);
        if (const int error = xioctl(VIDIOC_QBUF, &buffer))
            qWarning() << "[Camera] 缓冲区归还失败 errno=" << error;
        return true;
    }
}
