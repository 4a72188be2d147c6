/*
 * Turns composed frames, from GPU textures or CPU images, into H.264 packets in the caller's
 * container. initialize() picks the first working hardware encoder, or else a software one, and
 * adds the stream. GPU frames pass through a readback ring whose callbacks feed encodePlanes(),
 * which encodeImage() calls directly; from there hardware encodes on the calling thread and
 * software goes through ExportEncodeWorker. When a hardware encoder fails, software takes over for
 * the rest of the export. flush() must run before the trailer, and close() while the compositor
 * still exists.
 */
#include "export/ExportVideoEncoder.h"

#include "composition/GPUCompositor.h"
#include "export/ExportEncodeWorker.h"
#include "export/GLReadbackRing.h"
#include "media/BandedColorConverter.h"
#include "media/FfmpegHardwareProbe.h"
#include "media/FfmpegText.h"

#include <QDebug>
#include <QThread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace {

const QString kSoftwareName = QStringLiteral("x264软件");

// Types without a case of their own count as Software.
ExportEncoderKind kindOf(EncoderType type)
{
    switch (type) {
    case EncoderType::QSV: return ExportEncoderKind::Qsv;
    case EncoderType::NVENC: return ExportEncoderKind::Nvenc;
    case EncoderType::VAAPI: return ExportEncoderKind::Vaapi;
    default: return ExportEncoderKind::Software;
    }
}

// Size, rate, GOP, no B-frames, High profile and BT.709 limited-range tags: what every export
// encoder gets.
void applyExportSettings(AVCodecContext *ctx, int width, int height, int fps, int bitRate)
{
    ctx->width = width;
    ctx->height = height;
    // One tick is one frame, so frame numbers can serve as timestamps.
    ctx->time_base = AVRational{1, fps};
    ctx->framerate = AVRational{fps, 1};
    // At least one key frame a second, which bounds how much a seek has to decode.
    ctx->gop_size = fps;
    ctx->max_b_frames = 0;
    ctx->profile = FF_PROFILE_H264_HIGH;
    // A rate of zero or less means unset and becomes 30 Mbit/s.
    ctx->bit_rate = bitRate > 0 ? bitRate : 30000000;
    ctx->color_range = AVCOL_RANGE_MPEG;
    ctx->color_primaries = AVCOL_PRI_BT709;
    ctx->color_trc = AVCOL_TRC_BT709;
    ctx->colorspace = AVCOL_SPC_BT709;
}

// avcodec_open2() leaves the options it did not recognise in the dictionary, so whatever is listed
// here had no effect.
void logUnconsumed(AVDictionary *options, const char *prefix)
{
    const AVDictionaryEntry *entry = nullptr;
    while ((entry = av_dict_get(options, "", entry, AV_DICT_IGNORE_SUFFIX)))
        qWarning().noquote() << prefix << entry->key << "=" << entry->value;
}

} // namespace

ExportVideoEncoder::ExportVideoEncoder(std::shared_ptr<HardwareEncoderProbe> probe)
    : m_probe(std::move(probe))
{
}

ExportVideoEncoder::~ExportVideoEncoder()
{
    close();
}

// Lower numbers mean better quality and bigger files. The result serves as QP for hardware
// encoders and as CRF for the software one; an unknown quality is treated like 1.
int ExportVideoEncoder::qpForQuality(int q)
{
    switch (q) {
    case 0: return 14;
    case 1: return 18;
    case 2: return 23;
    case 3: return 28;
    default: return 18;
    }
}

int ExportVideoEncoder::softwareThreadCount()
{
    const int ideal = QThread::idealThreadCount();
    // idealThreadCount() gives 1 when the cores cannot be counted; 32 cores give 16 threads.
    return ideal < 2 ? 1 : qMin(ideal, 16);
}

QString ExportVideoEncoder::encoderName() const
{
    if (!hardware)
        return kSoftwareName;
    switch (kind) {
    case ExportEncoderKind::Qsv: return QStringLiteral("QSV");
    case ExportEncoderKind::Nvenc: return QStringLiteral("NVENC");
    case ExportEncoderKind::Vaapi: return QStringLiteral("VAAPI");
    default: return QStringLiteral("HW");
    }
}

bool ExportVideoEncoder::initialize()
{
    if (!formatContext) {
        lastError = QStringLiteral("输出格式上下文未设置");
        return false;
    }
    if ((width % 2) || (height % 2)) {
        qWarning() << "视频尺寸不是偶数，将进行对齐:" << width << "x" << height;
        width += width % 2;
        height += height % 2;
    }
    hardware = false;
    crossDevice = false;
    if (tryHardware) {
        if (!m_probe)
            m_probe = std::make_shared<FfmpegHardwareProbe>();
        VideoEncoderConfig config;
        config.width = width;
        config.height = height;
        config.fps = fps;
        config.bitRate = bitRate > 0 ? bitRate : 30000000;
        config.gopSize = fps;
        config.qp = qpForQuality(quality);
        config.outputPath = outputPath;
        config.source = QStringLiteral("export");
        // Each candidate is opened and has encoded a test frame before it counts, so the header
        // written next carries the parameter sets of an encoder that really works.
        for (const HardwareEncoderCandidate &candidate : m_probe->candidates(config)) {
            QString error;
            AVCodecContext *ctx = m_probe->open(candidate, config, &error);
            if (!ctx) {
                qDebug().noquote() << "[Encoder] 硬件编码器不可用:" << candidate.encoderName << candidate.device << error;
                continue;
            }
            codecContext = ctx;
            // The opened context belongs to this object from here; close() or the fall-back frees
            // it.
            kind = kindOf(candidate.type);
            hardware = true;
            crossDevice = true;
            qInfo().noquote() << "[Encoder] 硬件编码器就绪:" << candidate.encoderName << candidate.device;
            break;
        }
        if (!hardware)
            qDebug() << "所有硬件编码器初始化失败，将使用软件编码";
    }
    if (!hardware && !openSoftware(false))
        return false;

    stream = avformat_new_stream(formatContext, nullptr);
    if (!stream) {
        lastError = QStringLiteral("无法创建视频流");
        return false;
    }
    avcodec_parameters_from_context(stream->codecpar, codecContext);
    // Only a hint: the muxer may choose another base when the header is written, which is why
    // packets are rescaled to stream->time_base later.
    stream->time_base = codecContext->time_base;

    // With hardware frames, pix_fmt names the GPU surface, which the CPU cannot fill directly; the
    // work frame takes the surface's software layout, sw_format, and is uploaded from there.
    const int workFormat = codecContext->hw_frames_ctx
        ? reinterpret_cast<AVHWFramesContext *>(codecContext->hw_frames_ctx->data)->sw_format
        : codecContext->pix_fmt;
    if (!allocateWorkFrame(workFormat))
        return false;
    m_converter = std::make_unique<BandedColorConverter>(qBound(1, QThread::idealThreadCount(), 4));

    if (hardware) {
        // Without a current GL context nv12Frame stays null, and encodeGpuFrame() then reads back
        // RGBA and leaves the conversion to the CPU.
        if (compositor && compositor->makeCurrent()) {
            nv12Frame = createNV12Frame(width, height);
            if (!nv12Frame) {
                qWarning() << "无法创建 NV12 GPU 帧，将降级到软件编码";
                if (!fallbackToSoftware())
                    return false;
                avcodec_parameters_from_context(stream->codecpar, codecContext);
                stream->time_base = codecContext->time_base;
            }
        }
    }
    return true;
}

// libx264 for a whole export ("slow", "film", up to 16 threads), or as the fall-back in
// mid-export ("fast"). The fall-back writes no global header: the file's header carries the
// hardware encoder's parameter sets, so it repeats its own in front of every key frame, where
// decoders pick them up.
bool ExportVideoEncoder::openSoftware(bool fallback)
{
    const QString prefix = fallback ? QStringLiteral("软件编码 fallback: ") : QString();
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) {
        lastError = prefix + QStringLiteral("找不到 H.264 编码器");
        return false;
    }
    const QString openFailed = fallback ? prefix + QStringLiteral("无法打开 H.264 编码器")
                                        : QStringLiteral("无法打开视频编码器");
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    if (!ctx) {
        lastError = openFailed;
        return false;
    }
    applyExportSettings(ctx, width, height, fps, bitRate);
    // Must come after applyExportSettings(), which puts a bit rate here.
    ctx->bit_rate = 0;  // constant quality
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    // With this flag the parameter sets go into the context's extradata, and from there through
    // the stream's parameters into the file header.
    if (!fallback && (formatContext->oformat->flags & AVFMT_GLOBALHEADER))
        ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    const int crf = qpForQuality(quality);
    const int threads = softwareThreadCount();
    AVDictionary *options = nullptr;
    av_dict_set(&options, "preset", fallback ? "fast" : "slow", 0);
    av_dict_set(&options, "crf", QByteArray::number(crf).constData(), 0);
    if (!fallback) {
        av_dict_set(&options, "tune", "film", 0);
        av_dict_set(&options, "threads", QByteArray::number(threads).constData(), 0);
        qInfo().noquote() << "[Encoder] 软件编码器:" << codec->name << "quality=" << quality << "CRF=" << crf
                          << "preset=slow 线程=" << threads;
    }
    const int ret = avcodec_open2(ctx, codec, &options);
    logUnconsumed(options, "[Encoder] 软件编码器拒绝了参数，quality 将不生效:");
    av_dict_free(&options);
    if (ret < 0) {
        avcodec_free_context(&ctx);
        lastError = openFailed;
        return false;
    }
    // The member is assigned only once the context is open, so a failure above leaves it as it
    // was.
    codecContext = ctx;
    if (fallback) {
        qInfo().noquote() << "[Encoder] 软件编码器 fallback 就绪:" << codec->name << "CRF=" << crf;
    } else {
        kind = ExportEncoderKind::Software;
        qInfo().noquote() << "[Encoder] 软件编码器就绪:" << codec->name << "实际 bit_rate=" << ctx->bit_rate;
    }
    return true;
}

bool ExportVideoEncoder::allocateWorkFrame(int pixelFormat)
{
    // Both frames depend on the codec in use, so a change of encoder has to come through here
    // again.
    av_frame_free(&m_frame);
    av_frame_free(&m_hwFrame);
    // The codec is set up by now: its size and colour tags are the frame's.
    m_frame = codecContext ? ExportEncodeWorker::allocateFrame(codecContext, pixelFormat) : nullptr;
    if (!m_frame) {
        lastError = QStringLiteral("软件编码 fallback: 无法分配帧缓冲");
        return false;
    }
    // Only an empty shell: av_hwframe_get_buffer() gives it a surface for each frame.
    if (codecContext && codecContext->hw_frames_ctx)
        m_hwFrame = av_frame_alloc();
    return true;
}

bool ExportVideoEncoder::encodeImage(const QImage &image, int64_t pts)
{
    if (image.isNull()) {
        lastError = QStringLiteral("尝试编码空帧");
        return false;
    }
    if (!m_frame || !m_converter || !codecContext) {
        lastError = QStringLiteral("编码器未正确初始化");
        return false;
    }
    // A larger image is accepted, and its top-left part of the output size is encoded.
    if (image.width() < width || image.height() < height) {
        lastError = QStringLiteral("图像尺寸 %1x%2 小于输出尺寸 %3x%4")
                        .arg(image.width()).arg(image.height()).arg(width).arg(height);
        return false;
    }
    // On little-endian machines these three formats lie in memory as B, G, R, A, which is why
    // AV_PIX_FMT_BGRA fits. `argb` must live until encodePlanes() returns; by then the pixels are
    // in a frame of the encoder's own.
    const QImage argb = (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32
                         || image.format() == QImage::Format_ARGB32_Premultiplied)
        ? image : image.convertToFormat(QImage::Format_ARGB32);
    const uint8_t *planes[2] = {argb.constBits(), nullptr};
    const int strides[2] = {int(argb.bytesPerLine()), 0};
    return encodePlanes(planes, strides, AV_PIX_FMT_BGRA, pts);
}

bool ExportVideoEncoder::encodeOnWorker(const uint8_t *const planes[2], const int strides[2], int sourceFormat,
                                        int64_t pts)
{
    // Created at the first software frame, so after a fall-back it gets the new codec. It keeps
    // that pointer, so it must be gone before the codec is freed.
    if (!m_worker)
        m_worker = std::make_unique<ExportEncodeWorker>(codecContext);
    // Waits while the pool is used up, which keeps fast composition from running ahead of the
    // encoder without limit.
    AVFrame *target = m_worker->acquireFrame();
    if (!target) {
        lastError = m_worker->error();
        return false;
    }
    if (!m_converter->convert(planes, strides, sourceFormat, width, height, target)) {
        // Without this the frame would take up a place in the pool for good, and later calls could
        // wait forever.
        m_worker->giveBack(target);
        lastError = QStringLiteral("色彩转换失败");
        return false;
    }
    target->pts = av_rescale_q(pts, AVRational{1, fps}, codecContext->time_base);
    if (!m_worker->submit(target)) {
        lastError = m_worker->error();
        return false;
    }
    // Takes whatever the encoder has finished by now, often from earlier frames; flush() collects
    // the rest.
    return writeWorkerPackets();
}

bool ExportVideoEncoder::writeWorkerPackets()
{
    std::vector<AVPacket *> packets;
    m_worker->takePackets(&packets);
    bool ok = true;
    for (AVPacket *packet : packets) {
        QString error;
        // After a failed write the loop goes on only to free the remaining packets.
        if (ok && !writeEncodedPacket(packet, false, &error)) {
            lastError = error;
            ok = false;
        }
        av_packet_free(&packet);
    }
    return ok;
}

bool ExportVideoEncoder::encodePlanes(const uint8_t *const planes[2], const int strides[2], int sourceFormat,
                                      int64_t pts)
{
    if (!hardware)
        return encodeOnWorker(planes, strides, sourceFormat, pts);
    // The encoder may still hold a reference to the last picture; it is then copied before being
    // overwritten.
    if (av_frame_make_writable(m_frame) < 0) {
        lastError = QStringLiteral("色彩转换失败");
        return false;
    }
    if (sourceFormat == m_frame->format) {
        // Already converted on the GPU; swscale's same-format copy would also cut NV12's
        // chroma rows to half their width.
        const uint8_t *src[4] = {planes[0], planes[1], nullptr, nullptr};
        const int srcStrides[4] = {strides[0], strides[1], 0, 0};
        av_image_copy(m_frame->data, m_frame->linesize, src, srcStrides, AVPixelFormat(sourceFormat), width, height);
    } else if (!m_converter->convert(planes, strides, sourceFormat, width, height, m_frame)) {
        lastError = QStringLiteral("色彩转换失败");
        return false;
    }
    m_frame->pts = av_rescale_q(pts, AVRational{1, fps}, codecContext->time_base);
    AVFrame *toSend = m_frame;
    if (m_hwFrame) {
        // Gives up the previous surface, since the frame must be empty before it receives a new
        // one.
        av_frame_unref(m_hwFrame);
        int ret = av_hwframe_get_buffer(codecContext->hw_frames_ctx, m_hwFrame, 0);
        if (ret >= 0)
            ret = av_hwframe_transfer_data(m_hwFrame, m_frame, 0);
        if (ret < 0) {
            qWarning().noquote() << "[Encoder] 上传硬件帧失败:" << avErrorText(ret);
            lastError = QStringLiteral("发送帧到编码器失败: %1").arg(avErrorText(ret));
            return false;
        }
        // The transfer copies pixels only, so the timestamp is carried over by hand.
        m_hwFrame->pts = m_frame->pts;
        toSend = m_hwFrame;
    }
    QString error;
    if (sendAndReceive(toSend, hardware, &error))
        return true;
    if (!hardware) {
        lastError = error;
        return false;
    }
    // The hardware encoder gave up in mid-export: the same frame goes to the software encoder,
    // and so does every later one.
    qWarning().noquote() << "[Compositor] 硬件编码失败，尝试降级到软件编码" << error;
    if (!fallbackToSoftware())
        return false;
    // The recursion goes one level deep: `hardware` is false now, so this call takes the worker
    // path, and the source planes are unchanged.
    return encodePlanes(planes, strides, sourceFormat, pts);
}

bool ExportVideoEncoder::sendAndReceive(AVFrame *frame, bool repairTimestamps, QString *error)
{
    // Each accepted frame is followed by receiving until the encoder has nothing more, so the next
    // send is not refused with EAGAIN.
    int ret = avcodec_send_frame(codecContext, frame);
    if (ret < 0 && !(frame == nullptr && ret == AVERROR_EOF)) {
        *error = QStringLiteral("发送帧到编码器失败: %1").arg(avErrorText(ret));
        return false;
    }
    return writePacket(repairTimestamps, error);
}

bool ExportVideoEncoder::writePacket(bool repairTimestamps, QString *error)
{
    // One packet serves the whole export: writeEncodedPacket() leaves it empty on every path,
    // ready for the next receive.
    if (!packet)
        packet = av_packet_alloc();
    for (;;) {
        const int ret = avcodec_receive_packet(codecContext, packet);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return true;
        if (ret < 0) {
            *error = QStringLiteral("接收编码包失败: %1").arg(avErrorText(ret));
            return false;
        }
        if (!writeEncodedPacket(packet, repairTimestamps, error))
            return false;
    }
}

// Uses up the packet's content whether it is written, dropped or refused; the packet structure
// itself stays with the caller, who frees or reuses it.
bool ExportVideoEncoder::writeEncodedPacket(AVPacket *packet, bool repairTimestamps, QString *error)
{
    bool keep = true;
    if (repairTimestamps) {
        // Hardware encoders may hand out packets with missing or odd times; a packet the
        // muxer would refuse is dropped rather than ending the export.
        if (packet->pts == AV_NOPTS_VALUE && packet->dts == AV_NOPTS_VALUE)
            keep = false;
        else if (packet->dts == AV_NOPTS_VALUE)
            packet->dts = packet->pts;
        else if (packet->pts == AV_NOPTS_VALUE)
            packet->pts = packet->dts;
        keep = keep && packet->pts >= 0 && packet->dts >= 0;
    }
    if (keep) {
        // Without a duration the muxer gives the last frame none, and players drop it.
        if (packet->duration <= 0)
            packet->duration = av_rescale_q(1, AVRational{1, fps}, codecContext->time_base);
        // From the codec's ticks to the stream's: with bases of 1/30 and 1/15360, pts 60 becomes
        // 30720 and a duration of 1 becomes 512.
        av_packet_rescale_ts(packet, codecContext->time_base, stream->time_base);
        if (repairTimestamps) {
            keep = packet->pts >= 0 && packet->dts >= 0;
            // The muxer rejects a packet whose pts lies before its dts, so dts is lowered to
            // match.
            if (packet->pts < packet->dts)
                packet->dts = packet->pts;
        }
    }
    if (!keep) {
        av_packet_unref(packet);
        return true;
    }
    packet->stream_index = stream->index;
    const int ret = av_interleaved_write_frame(formatContext, packet);
    av_packet_unref(packet);
    if (ret < 0) {
        *error = QStringLiteral("写入视频帧失败: %1").arg(avErrorText(ret));
        return false;
    }
    return true;
}

bool ExportVideoEncoder::encodeNv12Frame(GPUFrame *nv12, int64_t pts)
{
    if (!hardware || !nv12 || !codecContext) {
        qWarning() << "硬件编码条件不满足";
        return false;
    }
    if (!compositor || !nv12->isNV12 || !nv12->texture || !nv12->uvTexture || !compositor->makeCurrent()) {
        qWarning() << "NV12 帧缺少 NV12 纹理";
        return false;
    }
    // Has to match exactly, since the planes are read unscaled. For 1920x1080 that is 2073600
    // bytes of Y and 960x540 UV pairs, 3110400 bytes in all, against 8294400 for RGBA.
    if (nv12->width != width || nv12->height != height) {
        qWarning() << "纹理尺寸不匹配: 源" << nv12->width << "x" << nv12->height << ", 目标" << width << "x" << height;
        return false;
    }
    if (!m_ring)
        m_ring = std::make_unique<GLReadbackRing>(3);
    const std::vector<GLReadbackRing::Plane> planes = {
        {nv12->texture, GL_RED, width, height, 1},
        {nv12->uvTexture, GL_RG, width / 2, height / 2, 2},
    };
    // The ring may deliver the pixels of an earlier frame, so the callback passes on `tag`, the
    // timestamp submitted with them, and not `pts`.
    return m_ring->submit(planes, pts, [this](const std::vector<const uint8_t *> &data,
                                              const std::vector<int> &strides, int64_t tag) {
        const uint8_t *p[2] = {data[0], data[1]};
        const int s[2] = {strides[0], strides[1]};
        return encodePlanes(p, s, AV_PIX_FMT_NV12, tag);
    });
}

bool ExportVideoEncoder::encodeGpuFrame(GPUFrame *bgra, int64_t pts)
{
    if (!bgra || !bgra->texture) {
        lastError = QStringLiteral("GPU帧为空");
        return false;
    }
    if (!compositor || !compositor->makeCurrent()) {
        lastError = QStringLiteral("无法获取 GL 合成器");
        return false;
    }
    if (bgra->width < width || bgra->height < height) {
        lastError = QStringLiteral("GPU 帧尺寸 %1x%2 小于输出尺寸 %3x%4")
                        .arg(bgra->width).arg(bgra->height).arg(width).arg(height);
        return false;
    }
    // Cleared so that an empty text after a failed submit means the readback failed, while a
    // filled one came from the encoder.
    lastError.clear();
    if (hardware && nv12Frame) {
        // Converted on the GPU, so only 1.5 bytes per pixel come back. A hardware encode that
        // fails later falls back to software inside, with the same frame.
        if (compositor->convertToNv12(bgra, nv12Frame.get())) {
            if (encodeNv12Frame(nv12Frame.get(), pts))
                return true;
            if (lastError.isEmpty())
                lastError = QStringLiteral("GPU 帧读回失败");
            return false;
        }
        qWarning() << "[Compositor] BGRA->NV12 转换失败，尝试降级到软件编码";
        // On success control goes on below, and this same frame is read back as RGBA for the
        // software encoder.
        if (!fallbackToSoftware())
            return false;
    }
    if (!m_ring)
        m_ring = std::make_unique<GLReadbackRing>(3);
    // Read in the canvas texture's own byte order (RGBA8): a software renderer then copies rows
    // as they are, where BGRA made it swizzle every pixel.
    const std::vector<GLReadbackRing::Plane> planes = {{bgra->texture, GL_RGBA, width, height, 4}};
    const bool ok = m_ring->submit(planes, pts, [this](const std::vector<const uint8_t *> &data,
                                                       const std::vector<int> &strides, int64_t tag) {
        const uint8_t *p[2] = {data[0], nullptr};
        const int s[2] = {strides[0], 0};
        return encodePlanes(p, s, AV_PIX_FMT_RGBA, tag);
    });
    if (!ok && lastError.isEmpty())
        lastError = QStringLiteral("GPU 帧读回失败");
    return ok;
}

bool ExportVideoEncoder::downloadFrame(GPUFrame *bgra, QImage *image)
{
    if (!bgra) {
        lastError = QStringLiteral("GPU帧为空");
        return false;
    }
    if (!bgra->texture) {
        lastError = QStringLiteral("GPU 帧没有纹理");
        return false;
    }
    if (!compositor || !image) {
        lastError = QStringLiteral("无法获取 GL 合成器");
        return false;
    }
    if (!compositor->frameToImage(bgra, &m_downloadImage)) {
        lastError = QStringLiteral("映射 staging 纹理失败");
        return false;
    }
    // The reused image may differ in size from this frame; it is then cut from its top-left
    // corner.
    if (m_downloadImage.width() != bgra->width || m_downloadImage.height() != bgra->height)
        m_downloadImage = m_downloadImage.copy(0, 0, bgra->width, bgra->height);
    *image = m_downloadImage;
    return true;
}

bool ExportVideoEncoder::drainReadbacks()
{
    if (!m_ring || m_ring->pending() == 0)
        return true;
    // The waiting reads can only be fetched with the GL context current.
    if (!compositor || !compositor->makeCurrent())
        return false;
    return m_ring->drain([this](const std::vector<const uint8_t *> &data, const std::vector<int> &strides,
                                int64_t tag) {
        // Reads queued before and after a fall-back can differ in kind, so the plane count
        // decides: two planes are NV12, one is RGBA.
        const uint8_t *p[2] = {data[0], data.size() > 1 ? data[1] : nullptr};
        const int s[2] = {strides[0], strides.size() > 1 ? strides[1] : 0};
        return encodePlanes(p, s, data.size() > 1 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_RGBA, tag);
    });
}

bool ExportVideoEncoder::fallbackToSoftware()
{
    if (!hardware)
        return true;
    qInfo() << "[Encoder] 硬件编码器失败，初始化软件编码器 fallback...";
    // Whatever the hardware encoder already accepted is drained into the file first.
    QString ignored;
    // The null frame starts the drain. Its errors are ignored because this encoder is being given
    // up anyway.
    if (codecContext && stream && formatContext)
        sendAndReceive(nullptr, true, &ignored);
    // The old context is kept until the new one is open and put back on failure, so close() can
    // still free it.
    AVCodecContext *old = codecContext;
    codecContext = nullptr;
    if (!openSoftware(true)) {
        codecContext = old;
        return false;
    }
    avcodec_free_context(&old);
    // nv12Frame stays until close(): reads of it may still be queued in the ring.
    hardware = false;
    crossDevice = false;
    kind = ExportEncoderKind::Software;
    // The old work frame has the hardware encoder's layout. Replacing it also removes the upload
    // frame, as the new codec has no hardware frames.
    return allocateWorkFrame(AV_PIX_FMT_YUV420P);
}

bool ExportVideoEncoder::flush()
{
    if (!codecContext || !stream || !formatContext) {
        lastError = QStringLiteral("编码器未正确初始化");
        return false;
    }
    // Readbacks come first: they feed the encoder and may even cause the fall-back that creates
    // the worker, which is why m_worker is tested only afterwards.
    bool ok = drainReadbacks();
    if (!ok)
        qWarning().noquote() << "[Encoder] 读回剩余帧失败:" << lastError;
    if (m_worker) {
        const bool drained = m_worker->finish();
        if (!drained)
            lastError = m_worker->error();
        // writeWorkerPackets() stands first in the chain so that it runs even after a failure,
        // writing what was encoded and freeing it.
        ok = writeWorkerPackets() && drained && ok;
        if (!ok)
            qWarning().noquote() << "[Encoder]" << lastError;
        return ok;
    }
    // Signals the end of the stream, after which the encoder accepts no more frames; writePacket()
    // then receives until EOF.
    int ret = avcodec_send_frame(codecContext, nullptr);
    if (ret < 0 && ret != AVERROR_EOF)
        qWarning().noquote() << "刷新视频编码器失败:" << ret << "(" << avErrorText(ret) << ")";
    QString error;
    if (!writePacket(hardware, &error)) {
        qWarning().noquote() << "[Encoder]" << error;
        lastError = error;
        return false;
    }
    return ok;
}

void ExportVideoEncoder::close()
{
    // The context is made current before the GL objects go. Reads still pending are thrown away,
    // so flush() has to come first when their frames matter. A second call finds null pointers and
    // does no harm, which the destructor relies on.
    const bool current = compositor && compositor->makeCurrent();
    if (m_ring) {
        if (current)
            m_ring->discard();
        m_ring.reset();
    }
    nv12Frame.reset();
    m_downloadImage = QImage();
    // The worker uses the codec until it has stopped.
    m_worker.reset();
    m_converter.reset();
    av_frame_free(&m_frame);
    av_frame_free(&m_hwFrame);
    av_packet_free(&packet);
    avcodec_free_context(&codecContext);
    hardware = false;
    crossDevice = false;
    kind = ExportEncoderKind::Software;
    // formatContext is left alone because the caller owns it, and the stream belongs to that
    // container, so only the pointer is dropped.
    compositor = nullptr;
    stream = nullptr;
}
