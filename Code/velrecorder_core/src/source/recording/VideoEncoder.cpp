/*
 * Encodes captured frames as H.264 on a thread of its own and writes them to a media file.
 * initialize() opens a hardware codec or x264, then the file and the working frames; start()
 * launches the thread. Pushed frames, read back from GL where needed, go through one queue to the
 * thread, which converts, stamps, encodes and writes them. stop() lets the queue drain, joins the
 * thread, flushes the codec and finishes the file. m_queueMutex guards the queue and its byte
 * count, m_encoderMutex the codec work.
 */
#include "recording/VideoEncoder.h"

#include "frames/CpuFrameData.h"
#include "frames/FrameBufferPool.h"
#include "frames/GLFrameData.h"
#include "media/BandedColorConverter.h"
#include "media/FfmpegHardwareProbe.h"
#include "media/FfmpegText.h"
#include "media/H264StreamSettings.h"
#include "recording/DrainWait.h"
#include "recording/HardwareFrameConverter.h"
#include "recording/MediaFileWriter.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <chrono>
#include <cmath>
#include <cstring>

#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/hwcontext.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Consecutive failed uploads to the hardware frame pool after which the session is told.
constexpr int kUploadFailuresReported = 3;

AVPixelFormat sourcePixelFormat(FrameData::TextureFormat format)
{
    switch (format) {
    case FrameData::TextureFormat_BGRA8: return AV_PIX_FMT_BGRA;
    case FrameData::TextureFormat_RGBA8: return AV_PIX_FMT_RGBA;
    case FrameData::TextureFormat_NV12: return AV_PIX_FMT_NV12;
    case FrameData::TextureFormat_NV21: return AV_PIX_FMT_NV21;
    default: return AV_PIX_FMT_NONE;
    }
}

// About two seconds of 1080p frames: enough for a burst of load, while an encoder that stays
// too slow does not keep stop() draining for long.
qint64 defaultQueueByteLimit()
{
    // At most 512 MiB, about 64 BGRA frames at 1080p, or a sixteenth of physical memory if that is
    // less: 4 GiB gives 256 MiB. If sysconf() cannot tell, 128 MiB is used.
    constexpr qint64 kMostBytes = qint64(512) << 20;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return kMostBytes / 4;
    return qMin(kMostBytes, qint64(pages) * pageSize / 16);
}

void copyPixels(const FrameBuffer &from, FrameBuffer *to)
{
    // Goes row by row because the two buffers may pad their rows differently; the smaller stride
    // bounds each copy. Both must have the same format and height, as the target's plane count and
    // heights are not checked.
    for (int plane = 0; plane < from.planeCount(); ++plane) {
        const std::size_t rowBytes = std::size_t(qMin(from.stride(plane), to->stride(plane)));
        for (int y = 0; y < from.planeHeight(plane); ++y)
            std::memcpy(to->data(plane) + std::size_t(y) * to->stride(plane),
                        from.constData(plane) + std::size_t(y) * from.stride(plane), rowBytes);
    }
}

bool isHardwareFormat(int format)
{
    // An unknown format has no descriptor and counts as a software format.
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(format));
    return desc && (desc->flags & AV_PIX_FMT_FLAG_HWACCEL);
}

} // namespace

VideoEncoder::VideoEncoder(std::shared_ptr<HardwareEncoderProbe> probe)
    : QObject(nullptr)
    , m_probe(std::move(probe))
    , m_queueByteLimit(defaultQueueByteLimit())
{
}

VideoEncoder::~VideoEncoder()
{
    // stop() has to come first: it joins the thread that still uses the codec, frames and writer
    // freed by cleanup().
    stop();
    cleanup();
}

bool VideoEncoder::initialize(const VideoEncoderConfig &config)
{
    if (m_initialized.load()) {
        qWarning() << "编码器已初始化";
        return false;
    }
    m_config = config;
    const QDir outputDir = QFileInfo(m_config.outputPath).absoluteDir();
    if (!outputDir.exists())
        outputDir.mkpath(QStringLiteral("."));

    QElapsedTimer clock;
    clock.start();
    qDebug().noquote() << "[Encoder][DBG] initialize 开始 source=" << m_config.source << "renderNode="
                       << (m_config.renderNode.isEmpty() ? QStringLiteral("全部") : m_config.renderNode);

    if (m_config.useHardware) {
        qDebug().noquote() << "[Encoder][DBG] 开始硬件编码器初始化 耗时" << clock.elapsed() << "ms";
        // The result is only logged; whether m_codecCtx is set decides about the software fallback
        // below.
        const bool found = findHardwareEncoder();
        qDebug().noquote() << "[Encoder][DBG] 硬件编码器初始化完成 success=" << found << "耗时" << clock.elapsed() << "ms";
    }
    if (!m_codecCtx) {
        if (m_config.useHardware)
            qWarning().noquote() << "[Encoder] 硬件编码器均不可用（" << "VAAPI/NVENC/QSV"
                                 << "），回退到软件编码 (x264 ultrafast)" << "source=" << m_config.source;
        // Replaces the configured preset before openSoftwareEncoder() reads it, so a preset from
        // the caller has no effect on x264.
        m_config.preset = QStringLiteral("ultrafast");
        qDebug().noquote() << "[Encoder][DBG] 开始软件编码器初始化 耗时" << clock.elapsed() << "ms";
        const bool opened = openSoftwareEncoder();
        qDebug().noquote() << "[Encoder][DBG] 软件编码器初始化完成 success=" << opened << "耗时" << clock.elapsed() << "ms";
    }
    if (!m_codecCtx)
        return failInitialize("所有编码器初始化失败");

    qDebug().noquote() << "[Encoder][DBG] 开始 createOutputFile 耗时" << clock.elapsed() << "ms";
    // Comes after the codec was opened, because the file header needs the codec's extradata.
    if (!createOutputFile())
        return failInitialize("创建输出文件失败");
    qDebug().noquote() << "[Encoder][DBG] createOutputFile 完成 耗时" << clock.elapsed() << "ms";

    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_frame || !m_packet)
        return failInitialize("分配 AVFrame/AVPacket 失败");

    // Frames are converted in software; a hardware codec gets them uploaded into its pool.
    AVPixelFormat softwareFormat = m_codecCtx->pix_fmt;
    if (isHardwareFormat(m_codecCtx->pix_fmt)) {
        // A codec that takes hardware surfaces is usable here only with a frame pool, as
        // uploadToHardware() draws its surfaces from that pool.
        m_useHwFrames = m_codecCtx->hw_frames_ctx != nullptr;
        if (!m_useHwFrames)
            return failInitialize("分配帧缓冲区失败");
        // The pool's software format is the layout its uploads expect, so frames are converted to
        // it and not to the codec's own pix_fmt.
        softwareFormat = reinterpret_cast<AVHWFramesContext *>(m_codecCtx->hw_frames_ctx->data)->sw_format;
        m_hwFrame = av_frame_alloc();
        if (!m_hwFrame)
            return failInitialize("分配 AVFrame/AVPacket 失败");
    }
    m_frame->format = softwareFormat;
    m_frame->width = m_config.width;
    m_frame->height = m_config.height;
    // Format, width and height must be set before this call, which sizes the buffer by them. The
    // one frame then serves every picture.
    if (av_frame_get_buffer(m_frame, 0) < 0)
        return failInitialize("分配帧缓冲区失败");
    m_converter = std::make_unique<BandedColorConverter>(
        softwareThreads(QThread::idealThreadCount(), m_config.height).conversionBands);

    // Set only when all parts exist, since start() takes it as leave to launch the thread.
    m_initialized = true;
    const QString name = encoderDisplayName();
    emit initialized(true, name);
    qDebug().noquote() << "[Encoder] 初始化成功:" << name;
    return true;
}

bool VideoEncoder::failInitialize(const char *warning)
{
    qWarning() << warning;
    // Frees whatever was built up to the failure and clears the state, so initialize() may be
    // called again.
    cleanup();
    emit initialized(false, QString());
    return false;
}

bool VideoEncoder::findHardwareEncoder()
{
    if (!m_probe)
        m_probe = std::make_shared<FfmpegHardwareProbe>();
    QElapsedTimer clock;
    clock.start();
    const QList<HardwareEncoderCandidate> candidates = m_probe->candidates(m_config);
    // Candidates are tried in the probe's order and the first that opens is kept. Its context then
    // belongs to this object until cleanup() frees it.
    for (const HardwareEncoderCandidate &candidate : candidates) {
        qDebug().noquote() << "[Encoder][DBG] HW: 尝试" << candidate.encoderName << "device=" << candidate.device
                           << "vendor=" << candidate.vendor << "耗时" << clock.elapsed() << "ms";
        QString error;
        AVCodecContext *ctx = m_probe->open(candidate, m_config, &error);
        if (!ctx) {
            qDebug().noquote() << "[Encoder][DBG] HW:" << candidate.encoderName << "失败:" << error << "耗时"
                               << clock.elapsed() << "ms";
            continue;
        }
        m_codecCtx = ctx;
        m_encoderType = candidate.type;
        qDebug().noquote() << "[Encoder] 就绪:" << candidate.encoderName << "bit_rate=" << m_config.bitRate
                           << "耗时" << clock.elapsed() << "ms";
        return true;
    }
    return false;
}

bool VideoEncoder::openSoftwareEncoder()
{
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        qDebug() << "找不到编码器:" << "libx264";
        return false;
    }
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    if (!ctx) {
        qWarning() << "无法分配编码器上下文";
        return false;
    }
    applyH264StreamSettings(ctx, m_config);
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    av_opt_set(ctx->priv_data, "preset", m_config.preset.toLatin1().constData(), 0);
    // This tune does away with B-frames and lookahead, but also turns on sliced threads, which the
    // parameter below turns off again. These options must be set before avcodec_open2().
    av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
    // Frames are spread over threads instead of slices: a frame thread waits for no other, so on
    // a machine busy with other programs each gets its turn and the encoder keeps up.
    av_opt_set(ctx->priv_data, "x264-params", "sliced-threads=0", 0);
    const int threads = softwareThreads(QThread::idealThreadCount(), m_config.height).encoder;
    ctx->thread_count = threads;
    qDebug().noquote() << "x264 preset:" << m_config.preset << "threads:" << threads << "(frame threads)";

    const int ret = avcodec_open2(ctx, codec, nullptr);
    if (ret < 0) {
        qDebug().noquote() << "libx264" << "打开失败:" << avErrorText(ret);
        // m_codecCtx was not set yet, so it stays null and initialize() sees the failure.
        avcodec_free_context(&ctx);
        return false;
    }
    m_codecCtx = ctx;
    m_encoderType = EncoderType::X264;
    qDebug().noquote() << "[Encoder] 就绪:" << "libx264" << "bit_rate=" << m_config.bitRate;
    return true;
}

VideoEncoder::SoftwareThreads VideoEncoder::softwareThreads(int processors, int height)
{
    // A processor count of zero or less counts as one.
    processors = qMax(1, processors);
    SoftwareThreads threads;
    // As libx264 sizes itself: half as many threads again as processors (one waiting for its
    // reference rows leaves the processor to another), at most one per two macroblock rows.
    // Each frame thread keeps frames of its own (about 20 MB at 1080p), hence the cap.
    constexpr int kMostFrameThreads = 16;
    // At height 1080 there are 68 macroblock rows, which would allow 34 threads, so the cap of 16
    // applies: 8 processors give 12 threads and 16 give 16. At height 64 the 4 rows allow only 2.
    threads.encoder = qBound(1, processors * 3 / 2, qMin(kMostFrameThreads, qMax(1, (height + 15) / 16 / 2)));
    // A band per processor: each is a thread only while one frame is converted.
    threads.conversionBands = qBound(1, processors, 8);
    return threads;
}

bool VideoEncoder::createOutputFile()
{
    qDebug().noquote() << "[Encoder][DBG] createOutputFile step1: alloc output context path=" << m_config.outputPath
                       << "codec_id=" << m_codecCtx->codec_id << "pix_fmt=" << m_codecCtx->pix_fmt
                       << "extradata=" << (m_codecCtx->extradata != nullptr)
                       << "extradata_size=" << m_codecCtx->extradata_size;
    // An MP4 header carries the SPS and PPS, and they come from extradata. Checking first avoids
    // creating a file that cannot be completed.
    if (!m_codecCtx->extradata || m_codecCtx->extradata_size <= 0) {
        qWarning().noquote() << "[Encoder] 编码器缺少 extradata (SPS/PPS)，无法写入 MP4。" << "encoder="
                             << encoderDisplayName() << "extradata=" << (m_codecCtx->extradata != nullptr)
                             << "size=" << m_codecCtx->extradata_size;
        return false;
    }
    m_writer = std::make_unique<MediaFileWriter>();
    QString error;
    // Half-second fragments: a killed recording loses at most that much.
    if (!m_writer->open(m_config.outputPath, m_codecCtx, true, 500000, QStringLiteral("[Encoder]"), &error)) {
        qWarning().noquote() << error;
        m_writer.reset();
        return false;
    }
    qDebug().noquote() << "[Encoder] 输出文件已创建" << m_config.fps << "fps";
    return true;
}

bool VideoEncoder::start()
{
    if (!m_initialized.load()) {
        qWarning() << "编码器未初始化";
        return false;
    }
    if (m_running.load()) {
        qWarning() << "编码器已在运行";
        return false;
    }
    // Must be true before the thread starts, or encodeLoop() would find an empty queue and leave
    // at once.
    m_running = true;
    m_inputEnded = false;
    m_paused = false;
    m_abandonQueue = false;
    m_framesEncoded = 0;
    m_framesDropped = 0;
    m_framesCopied = 0;
    m_longestQueue = 0;
    {
        std::lock_guard<std::mutex> locker(m_queueMutex);
        // Minus one means that nothing was queued yet; enqueueHold() then has no frame to repeat.
        m_lastQueuedMs = -1;
        m_queueFull = false;
        // Buffers come back to it as soon as they are converted, so it holds at most the limit.
        m_copies = FrameBufferPool::create(1 << 20);
    }
    // Minus one again stands for none yet, so the first frame and packet keep their own times.
    m_lastPts = -1;
    m_lastDts = -1;
    // Half a frame period in units of 1/90000 second, used when a timestamp does not advance: 30
    // fps gives 3000 / 2 = 1500. It never falls below 1, so times still rise at extreme rates.
    m_ptsStep = qMax<qint64>(1, (90000 / qMax(1, m_config.fps)) / 2);
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (m_thread.joinable())
        m_thread.join();
    // Cleared before the launch, because the new thread sets it when it ends and stop() waits for
    // it.
    m_threadDone = false;
    m_thread = std::thread([this] { encodeLoop(); });
    qDebug().noquote() << "[Encoder] 启动:" << encoderDisplayName() << (m_useHwFrames ? "GPU" : "CPU") << m_config.source;
    return true;
}

void VideoEncoder::pushFrame(FrameData *frame, qint64 timestampMs)
{
    // Frames that arrive while paused are discarded without being counted as dropped.
    if (!frame || !m_running.load() || m_paused.load())
        return;
    if (auto *glFrame = qobject_cast<GLFrameData *>(frame)) {
        pushGlFrame(*glFrame, timestampMs);
        return;
    }
    // A frame without CPU pixels or a texture has nothing to encode.
    auto *cpuFrame = qobject_cast<CpuFrameData *>(frame);
    if (!cpuFrame || !cpuFrame->buffer())
        return;
    // Only the buffer's reference is passed on here; enqueue() decides whether the pixels are
    // copied.
    enqueue(VideoFrame{cpuFrame->buffer(), cpuFrame->buffer()->size().width(), cpuFrame->buffer()->size().height(),
                       timestampMs});
}

void VideoEncoder::pushGlFrame(const GLFrameData &frame, qint64 timestampMs)
{
    const std::shared_ptr<const GLPresentedTexture> &texture = frame.presentedTexture();
    if (!texture || !texture->texture)
        return;
    if (!m_frameConverter) {
        // Made with the first GL frame and therefore on the pushing thread. It is kept even when
        // the GPU conversion is not available, because the CPU path reads textures back through
        // it.
        m_frameConverter = new HardwareFrameConverter(this);
        m_gpuAssisted = m_frameConverter->initialize(m_codecCtx, HwConverterKind_Readback, m_config.width, m_config.height)
            && m_frameConverter->setupGpuAssisted();
    }
    if (m_gpuAssisted) {
        QList<ConvertedFrame> finished;
        // The finished frames carry their own timestamps, since a readback may complete during a
        // later call than the one that began it.
        if (m_frameConverter->convertAndReadback(*texture, timestampMs, &finished)) {
            m_gpuConverted = true;
            enqueueConverted(finished);
            return;
        }
        // Only a failure before the first success switches GPU conversion off for good. After
        // that, a failed frame alone takes the CPU path below and the next one tries the GPU
        // again.
        if (!m_gpuConverted) {
            qWarning() << "[Encoder] 首帧 GPU 辅助转换失败，降级到 CPU 路径";
            m_gpuAssisted = false;
        }
    }
    // The frames still in the converter go first, so that the order holds.
    enqueueConverted(m_frameConverter->flush());
    std::shared_ptr<const FrameBuffer> pixels = m_frameConverter->readbackBgra(*texture);
    if (!pixels) {
        // Counted here because a frame that could not be read back never reaches the queue.
        ++m_framesDropped;
        return;
    }
    enqueue(VideoFrame{pixels, pixels->size().width(), pixels->size().height(), timestampMs});
}

void VideoEncoder::enqueueConverted(const QList<ConvertedFrame> &frames)
{
    for (const ConvertedFrame &converted : frames)
        enqueue(VideoFrame{converted.buffer, converted.buffer->size().width(), converted.buffer->size().height(),
                           converted.timestampMs});
}

void VideoEncoder::enqueue(VideoFrame frame)
{
    {
        std::lock_guard<std::mutex> locker(m_queueMutex);
        // Counts the queued frames that still occupy a buffer of the producer; own copies and
        // repeats without a buffer do not.
        int held = 0;
        for (const VideoFrame &queued : std::as_const(m_frameQueue))
            held += queued.buffer && !queued.ownCopy ? 1 : 0;
        // The producer's pool is small: past a few frames the encoder keeps copies, so that a
        // slow stretch of encoding does not leave the capture without buffers. Past the byte
        // limit frames wait by reference again and the producer's pool is the limit: a capture
        // without buffers drops its frames, a producer that waits for them is held back.
        std::shared_ptr<FrameBuffer> copy;
        if (held >= kFramesHeldByReference) {
            const qint64 bytes = qint64(frame.buffer->byteSize());
            // The limit is tested with this frame included. A copy the pool cannot supply is
            // treated like a full queue: the frame waits by reference.
            if (m_queuedCopyBytes + bytes <= m_queueByteLimit)
                copy = m_copies->acquire(frame.buffer->format(), frame.buffer->size());
            if (copy) {
                copyPixels(*frame.buffer, copy.get());
                // The range flag is not part of the pixels, and the converter needs it to read the
                // colour values correctly.
                copy->setFullRange(frame.buffer->isFullRange());
                frame.buffer = std::move(copy);
                frame.ownCopy = true;
                m_queuedCopyBytes += bytes;
                ++m_framesCopied;
                // A copy that succeeds arms the warning again, so it appears once for each stretch
                // in which the queue is full and not for every frame.
                m_queueFull = false;
            } else if (!std::exchange(m_queueFull, true)) {
                qWarning().noquote() << "[Encoder] 编码队列已满" << m_queuedCopyBytes / (1024 * 1024)
                                     << "MB，帧改为占用采集缓冲" << m_config.source;
            }
        }
        // The time of the newest queued frame, from which enqueueHold() measures how long the last
        // picture must last.
        m_lastQueuedMs = frame.timestampMs;
        m_frameQueue.append(std::move(frame));
        if (m_frameQueue.size() > m_longestQueue.load())
            m_longestQueue = int(m_frameQueue.size());
    }
    m_queueCondition.notify_one();
}

void VideoEncoder::enqueueHold(qint64 holdUntilMs)
{
    {
        std::lock_guard<std::mutex> locker(m_queueMutex);
        if (m_lastQueuedMs < 0)
            return;
        // The repeat stays on the frames' own grid and ends the video at most a period short
        // of `holdUntilMs`, never after it.
        const double period = 1000.0 / qMax(1, m_config.fps);
        // One period is taken off because the repeat itself is shown for one. At 30 fps with the
        // last frame at 1000 and the hold until 1510, 15 periods fit, 14 remain, the repeat is
        // stamped 1467 and ends at 1500. A gap of less than two periods adds nothing.
        const qint64 periods = qint64(std::floor(double(holdUntilMs - m_lastQueuedMs) / period)) - 1;
        if (periods < 1)
            return;
        // Has no buffer, which tells convertAndEncode() to encode the previous picture again.
        VideoFrame repeat;
        repeat.timestampMs = m_lastQueuedMs + qint64(std::llround(double(periods) * period));
        m_lastQueuedMs = repeat.timestampMs;
        m_frameQueue.append(std::move(repeat));
    }
    m_queueCondition.notify_one();
}

void VideoEncoder::pause()
{
    if (!m_running.load())
        return;
    // The frame in work is still finished; those in the queue wait until resume() or stop().
    m_paused = true;
    qDebug() << "编码器暂停";
}

void VideoEncoder::resume()
{
    if (!m_running.load())
        return;
    {
        // Changed under the queue's lock, so the thread cannot test the old value and fall asleep
        // just after the notification.
        std::lock_guard<std::mutex> locker(m_queueMutex);
        m_paused = false;
    }
    m_queueCondition.notify_all();
    qDebug() << "编码器恢复";
}

void VideoEncoder::encodeLoop()
{
    qDebug() << "[Encoder] 编码线程启动";
    for (;;) {
        VideoFrame frame;
        {
            std::unique_lock<std::mutex> locker(m_queueMutex);
            // The conditions are tested again after each wake-up, and the 100 ms limit keeps a
            // wait short even without a notification.
            while (m_running.load() && (m_paused.load() || m_frameQueue.isEmpty()))
                m_queueCondition.wait_for(locker, std::chrono::milliseconds(100));
            // After stop the queue is drained, paused or not; only a stop that timed out gives up.
            if (m_abandonQueue.load()) {
                m_framesDropped += m_frameQueue.size();
                m_frameQueue.clear();
                m_queuedCopyBytes = 0;
            }
            // While running, the wait above ends only with a frame present, so an empty queue here
            // means that the encoder was stopped and all is drained.
            if (m_frameQueue.isEmpty())
                break;
            frame = m_frameQueue.takeFirst();
            // The bytes are given back as the frame leaves the queue, although its buffer lives on
            // until it has been encoded.
            if (frame.ownCopy)
                m_queuedCopyBytes -= qint64(frame.buffer->byteSize());
        }
        // Runs without the queue's lock, so frames can be pushed while one is being encoded.
        convertAndEncode(frame);
    }
    qDebug() << "[Encoder] 编码线程退出";
    {
        // Set under the lock with which stop() reads it, then announced, so that its wait ends
        // promptly.
        std::lock_guard<std::mutex> locker(m_queueMutex);
        m_threadDone = true;
    }
    m_queueCondition.notify_all();
}

bool VideoEncoder::convertAndEncode(const VideoFrame &frame)
{
    // Held for the whole conversion and encoding, because m_frame, m_packet and the codec are
    // shared with the flush in stop().
    std::unique_lock<std::mutex> locker(m_encoderMutex);
    if (!frame.buffer) {
        // A repeat of the picture still in m_frame; nothing to repeat before the first frame.
        if (m_framesEncoded.load() == 0)
            return false;
    } else {
        const AVPixelFormat sourceFormat = sourcePixelFormat(frame.buffer->format());
        // The codec may still refer to the previous picture's buffer, above all with frame
        // threads. This gives m_frame a new buffer in that case, so that the conversion does not
        // overwrite a picture still being encoded.
        if (av_frame_make_writable(m_frame) < 0) {
            ++m_framesDropped;
            return false;
        }
        // A format with a single plane passes null and a stride of 0 for the second.
        const uint8_t *planes[2] = {frame.buffer->constData(0),
                                    frame.buffer->planeCount() > 1 ? frame.buffer->constData(1) : nullptr};
        const int strides[2] = {frame.buffer->stride(0),
                                frame.buffer->planeCount() > 1 ? frame.buffer->stride(1) : 0};
        if (!m_converter->convert(planes, strides, sourceFormat, frame.width, frame.height, m_frame,
                                  frame.buffer->isFullRange())) {
            qWarning() << "无法创建颜色转换上下文";
            ++m_framesDropped;
            return false;
        }
    }
    // These tags describe the picture to the codec as limited-range BT.709; they change no pixels.
    m_frame->color_range = AVCOL_RANGE_MPEG;
    m_frame->color_primaries = AVCOL_PRI_BT709;
    m_frame->color_trc = AVCOL_TRC_BT709;
    m_frame->colorspace = AVCOL_SPC_BT709;
    // Stamped before the upload, so a frame that fails there has still moved m_lastPts on and the
    // next one stays later.
    m_frame->pts = nextPts(frame.timestampMs);

    AVFrame *toEncode = m_frame;
    if (m_useHwFrames && !uploadToHardware(&toEncode)) {
        ++m_framesDropped;
        return false;
    }
    const bool ok = encodeFrame(toEncode);
    // Drops this side's reference, so the surface can return to the pool as soon as the codec is
    // done with it.
    if (toEncode == m_hwFrame)
        av_frame_unref(m_hwFrame);
    // encodeFrame() has already reported the error. Such a frame counts neither as encoded nor as
    // dropped.
    if (!ok)
        return false;
    ++m_framesEncoded;
    // Released before the signal, so that a slot called directly does not run under the encoder's
    // lock.
    locker.unlock();
    emit frameEncoded(frame.timestampMs);
    return true;
}

bool VideoEncoder::uploadToHardware(AVFrame **toEncode)
{
    av_frame_unref(m_hwFrame);
    int ret = av_hwframe_get_buffer(m_codecCtx->hw_frames_ctx, m_hwFrame, 0);
    if (ret >= 0)
        ret = av_hwframe_transfer_data(m_hwFrame, m_frame, 0);
    // The transfer moves only pixel data; the time stamp and colour tags have to be copied
    // separately.
    if (ret >= 0)
        ret = av_frame_copy_props(m_hwFrame, m_frame);
    if (ret >= 0) {
        // A single success starts the count again, so only failures in a row lead to a report.
        m_uploadFailures = 0;
        *toEncode = m_hwFrame;
        return true;
    }
    av_frame_unref(m_hwFrame);
    qWarning().noquote() << "[Encoder] 上传硬件帧失败:" << avErrorText(ret);
    // A pool that keeps refusing would otherwise lose the whole recording without a word.
    if (++m_uploadFailures == kUploadFailuresReported) {
        // Starting over repeats the report at every third failure in a row instead of at each one.
        m_uploadFailures = 0;
        emit encodingError(QStringLiteral("上传硬件帧失败: %1").arg(avErrorText(ret)));
    }
    return false;
}

qint64 VideoEncoder::nextPts(qint64 timestampMs)
{
    // Milliseconds become units of 1/90000 second. A time that does not advance is moved half a
    // period past the last: at 30 fps, two frames at 1000 ms get 90000 and 91500.
    qint64 pts = timestampMs * 90;
    if (m_lastPts != -1 && pts <= m_lastPts)
        pts = m_lastPts + m_ptsStep;
    m_lastPts = pts;
    return pts;
}

bool VideoEncoder::encodeFrame(AVFrame *frame)
{
    int ret = avcodec_send_frame(m_codecCtx, frame);
    // EAGAIN means that the codec wants its output read before it takes more. Packets are written
    // out and the frame is sent again, at most 8 times.
    for (int retries = 0; ret == AVERROR(EAGAIN) && retries < 8; ++retries) {
        bool received = false;
        while (avcodec_receive_packet(m_codecCtx, m_packet) >= 0) {
            received = true;
            writePacket(m_packet);
            av_packet_unref(m_packet);
        }
        // With no packet to read, another try would meet the same refusal, so the EAGAIN is
        // handled as an error below.
        if (!received)
            break;
        ret = avcodec_send_frame(m_codecCtx, frame);
    }
    if (ret < 0) {
        const QString text = avErrorText(ret);
        qWarning().noquote() << "发送帧失败:" << text;
        emit encodingError(QStringLiteral("发送帧失败: %1").arg(text));
        return false;
    }
    for (;;) {
        ret = avcodec_receive_packet(m_codecCtx, m_packet);
        // EAGAIN is the normal end here: the codec needs more input. One frame may yield no packet
        // or several, as frame threads hold pictures back.
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return true;
        if (ret < 0) {
            const QString text = avErrorText(ret);
            qWarning().noquote() << "接收包失败:" << text;
            emit encodingError(QStringLiteral("接收包失败: %1").arg(text));
            return false;
        }
        writePacket(m_packet);
        av_packet_unref(m_packet);
    }
}

void VideoEncoder::writePacket(AVPacket *packet)
{
    // If just one of the two times is missing, it takes the other's value; if both are, they stay
    // unset.
    if (packet->dts == AV_NOPTS_VALUE)
        packet->dts = packet->pts;
    if (packet->pts == AV_NOPTS_VALUE)
        packet->pts = packet->dts;
    // Codec and stream share the 1/90000 time base, so the muxer's monotonic-DTS rule can be
    // enforced before the writer rescales.
    if (m_lastDts != -1 && packet->dts != AV_NOPTS_VALUE) {
        // Decoding times must rise strictly. With 3000 written last, a packet with both times at
        // 3000 goes out with 3001 for both, since a picture may not be shown before it is decoded.
        if (packet->dts <= m_lastDts)
            packet->dts = m_lastDts + 1;
        if (packet->pts != AV_NOPTS_VALUE && packet->pts < packet->dts)
            packet->pts = packet->dts;
    }
    if (packet->dts != AV_NOPTS_VALUE)
        m_lastDts = packet->dts;
    // A failed write is only logged: encoding goes on and the frame still counts as encoded.
    const int ret = m_writer ? m_writer->writePacket(packet, m_codecCtx) : AVERROR(EINVAL);
    if (ret < 0)
        qWarning().noquote() << "写入帧失败:" << avErrorText(ret);
}

void VideoEncoder::endInput(qint64 holdUntilMs)
{
    // Once only, on the pushing thread: the GL conversions belong to it.
    if (!m_running.load() || m_inputEnded)
        return;
    // Blocks a second end of input when stop() follows an earlier endInput(), so the hold frame is
    // not queued twice.
    m_inputEnded = true;
    // GL frames still being read back belong to the recording too.
    if (m_frameConverter)
        enqueueConverted(m_frameConverter->flush());
    // A negative time asks for no hold. The repeat comes after the flushed GL frames, because it
    // is measured from the last queued frame.
    if (holdUntilMs >= 0)
        enqueueHold(holdUntilMs);
}

void VideoEncoder::stop(qint64 holdUntilMs)
{
    if (!m_running.load())
        return;
    // Has to run while m_running is still true, as endInput() does nothing otherwise.
    endInput(holdUntilMs);
    {
        // Changed under the lock, so the thread cannot miss the stop between its test and its
        // wait.
        std::lock_guard<std::mutex> locker(m_queueMutex);
        m_running = false;
    }
    m_queueCondition.notify_all();
    if (m_thread.joinable()) {
        // The lock is needed because the wait reads m_threadDone and the queue. Progress is judged
        // by queue length and encoded count together.
        std::unique_lock<std::mutex> locker(m_queueMutex);
        // A long queue on a busy machine takes its time; only an encoder that stopped making
        // progress has its frames given up.
        const bool drained = waitWhileDraining(
            locker, m_queueCondition, kStopWaitMs, [this] { return m_threadDone; },
            [this] { return std::make_pair(m_frameQueue.size(), m_framesEncoded.load()); });
        if (!drained) {
            // The thread must still end before the codec can be drained and the encoder destroyed.
            qWarning().noquote() << "[Encoder] 编码线程" << kStopWaitMs << "ms 无进展，放弃队列中的帧" << m_config.source;
            // Takes effect when the thread next returns to the queue; the frame in work is
            // finished first, and the rest are counted as dropped.
            m_abandonQueue = true;
        }
        // The thread needs this lock to end, so joining while holding it would deadlock.
        locker.unlock();
        m_queueCondition.notify_all();
        m_thread.join();
    }
    {
        std::lock_guard<std::mutex> locker(m_encoderMutex);
        // A null frame tells the codec that no more input comes, and it then hands out the
        // pictures it held back. Without this the last frames would be missing from the file.
        if (m_codecCtx && avcodec_send_frame(m_codecCtx, nullptr) >= 0) {
            while (avcodec_receive_packet(m_codecCtx, m_packet) >= 0) {
                writePacket(m_packet);
                av_packet_unref(m_packet);
            }
        }
        if (m_writer) {
            QString error;
            // Follows the last packet, because the end of the file can be written only once
            // nothing more is to come.
            if (!m_writer->finish(&error))
                qWarning().noquote() << "[Encoder] 写入文件尾失败:" << error;
        }
    }
    // This is the start of the last picture and leaves out its own duration: 900000 gives 10.00 s.
    const double seconds = m_lastPts < 1 ? 0.0 : double(m_lastPts) / 90000.0;
    qDebug().noquote() << "[Encoder] 停止 帧:" << m_framesEncoded.load() << "时长:" << QString::number(seconds, 'f', 2)
                       << "s 丢弃:" << m_framesDropped.load() << "复制入队:" << m_framesCopied.load()
                       << "最长队列:" << m_longestQueue.load();
    // Sent even if finishing the file failed; that failure appears only in the log.
    emit encodingFinished();
}

QString VideoEncoder::encoderDisplayName() const
{
    return encoderDisplayName(m_encoderType);
}

QString VideoEncoder::encoderDisplayName(EncoderType type)
{
    switch (type) {
    case EncoderType::VAAPI: return QStringLiteral("VAAPI (H.264) [GPU]");
    case EncoderType::NVENC: return QStringLiteral("NVIDIA NVENC (H.264) [GPU]");
    case EncoderType::QSV: return QStringLiteral("Intel QSV (H.264) [GPU]");
    case EncoderType::X264: return QStringLiteral("x264 (H.264)");
    case EncoderType::None: break;
    }
    return QStringLiteral("Unknown");
}

void VideoEncoder::cleanup()
{
    m_useHwFrames = false;
    m_uploadFailures = 0;
    // Deleted before the codec context, with which it was initialized.
    delete m_frameConverter;
    m_frameConverter = nullptr;
    m_gpuAssisted = false;
    m_gpuConverted = false;
    m_converter.reset();
    // The FFmpeg free functions accept null and leave null behind, so this works after a failure
    // at any step of initialize() and may run twice. The encoding thread must have ended before.
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    av_frame_free(&m_hwFrame);
    avcodec_free_context(&m_codecCtx);
    if (m_writer)
        m_writer->close();
    m_writer.reset();
    {
        std::lock_guard<std::mutex> locker(m_queueMutex);
        m_frameQueue.clear();
        // The count goes with the queue it describes; a leftover would make a later recording
        // reach its limit too early.
        m_queuedCopyBytes = 0;
    }
    // Opens the way for another initialize(), which refuses while this is set.
    m_initialized = false;
    m_encoderType = EncoderType::None;
}
