/*
 * Finds out which hardware H.264 encoders work on this machine by trying them. candidates only
 * lists what might work, in order of preference, from the render nodes and their sysfs vendor ids.
 * open then takes one candidate through two rounds: a trial context must encode a test frame, and
 * only then is a second context opened with the same settings and handed to the caller, who owns
 * it. A null result comes with a reason in the error string.
 */
#include "media/FfmpegHardwareProbe.h"

#include "media/DrmRenderNodes.h"

#include "media/FfmpegText.h"
#include "media/H264StreamSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace {

// The file holds a line such as "0x8086"; trimming and lower case make it comparable with the ids
// in candidates. An unreadable file gives an empty string, which matches no vendor.
QString readVendor(const QString &sysfsRoot, const QString &nodeName)
{
    QFile file(sysfsRoot + QLatin1Char('/') + nodeName + QStringLiteral("/device/vendor"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).trimmed().toLower();
}

// Must run before avcodec_open2, which reads these values. Constant quality comes from config.qp,
// passed as a private option for NVENC and as global_quality for VAAPI and QSV.
void applyPrivateOptions(AVCodecContext *ctx, EncoderType type, const VideoEncoderConfig &config)
{
    const QByteArray qp = QByteArray::number(config.qp);
    switch (type) {
    case EncoderType::VAAPI:
        av_opt_set(ctx->priv_data, "rc_mode", "CQP", 0);
        ctx->global_quality = config.qp;
        break;
    case EncoderType::NVENC:
        av_opt_set(ctx->priv_data, "preset", "p7", 0);
        av_opt_set(ctx->priv_data, "tune", "hq", 0);
        av_opt_set(ctx->priv_data, "rc", "constqp", 0);
        av_opt_set(ctx->priv_data, "qp", qp.constData(), 0);
        av_opt_set(ctx->priv_data, "spatial-aq", "1", 0);
        av_opt_set(ctx->priv_data, "aq-strength", "12", 0);
        av_opt_set(ctx->priv_data, "weighted_pred", "1", 0);
        break;
    case EncoderType::QSV:
        av_opt_set(ctx->priv_data, "preset", "slow", 0);
        av_opt_set(ctx->priv_data, "look_ahead", "0", 0);
        ctx->global_quality = config.qp;
        // With a bitRate of 8,000,000 the peak is 16,000,000 bits per second and the buffer
        // 16,000,000 bits, one second at peak rate.
        ctx->rc_max_rate = 2LL * config.bitRate;
        ctx->rc_buffer_size = 2 * config.bitRate;
        break;
    default:
        break;
    }
}

// Opens the candidate once; VAAPI gets a device and a frame pool on its render node, NVENC and
// QSV take software NV12 frames and upload them themselves.
AVCodecContext *openOnce(const HardwareEncoderCandidate &candidate, const VideoEncoderConfig &config, QString *error)
{
    const AVCodec *codec = avcodec_find_encoder_by_name(candidate.encoderName.toLatin1().constData());
    if (!codec) {
        *error = QStringLiteral("找不到编码器: %1").arg(candidate.encoderName);
        return nullptr;
    }
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    if (!ctx) {
        *error = QStringLiteral("无法分配编码器上下文");
        return nullptr;
    }
    applyH264StreamSettings(ctx, config);
    ctx->pix_fmt = AV_PIX_FMT_NV12;

    if (candidate.type == EncoderType::VAAPI) {
        AVBufferRef *device = nullptr;
        int ret = av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI,
                                         candidate.device.toUtf8().constData(), nullptr, 0);
        if (ret < 0) {
            *error = QStringLiteral("无法创建 VAAPI 设备: %1").arg(avErrorText(ret));
            avcodec_free_context(&ctx);
            return nullptr;
        }
        AVBufferRef *frames = av_hwframe_ctx_alloc(device);
        // The frames context holds its own reference to the device, so this one can go at once and
        // the later error paths need not free it.
        av_buffer_unref(&device);
        if (!frames) {
            *error = QStringLiteral("无法分配 VAAPI 帧上下文");
            avcodec_free_context(&ctx);
            return nullptr;
        }
        auto *framesCtx = reinterpret_cast<AVHWFramesContext *>(frames->data);
        // Frames live in GPU surfaces (format), while sw_format is the pixel layout inside them
        // and the one test frames are uploaded from.
        framesCtx->format = AV_PIX_FMT_VAAPI;
        framesCtx->sw_format = AV_PIX_FMT_NV12;
        framesCtx->width = config.width;
        framesCtx->height = config.height;
        framesCtx->initial_pool_size = 16;
        ret = av_hwframe_ctx_init(frames);
        if (ret < 0) {
            *error = QStringLiteral("无法初始化 VAAPI 帧上下文: %1").arg(avErrorText(ret));
            av_buffer_unref(&frames);
            avcodec_free_context(&ctx);
            return nullptr;
        }
        // Replaces the NV12 set above, since this encoder is fed surfaces from the pool. From here
        // on, freeing the codec context also frees the frames reference.
        ctx->pix_fmt = AV_PIX_FMT_VAAPI;
        ctx->hw_frames_ctx = frames;  // the context takes this reference
    }
    applyPrivateOptions(ctx, candidate.type, config);

    const int ret = avcodec_open2(ctx, codec, nullptr);
    if (ret < 0) {
        *error = QStringLiteral("%1 打开失败: %2").arg(candidate.encoderName, avErrorText(ret));
        avcodec_free_context(&ctx);
        return nullptr;
    }
    return ctx;
}

// Encodes one black frame and drains the codec: an encoder that lists itself and even opens can
// still fail on its first frame (no device behind the driver, missing firmware).
bool encodeTestFrame(AVCodecContext *ctx, QString *error)
{
    // Everything the cleanup touches is declared and nulled before the first goto, so the jump
    // skips no initialisation and the free calls accept whatever was never allocated.
    AVFrame *soft = av_frame_alloc();
    AVFrame *hard = nullptr;
    AVPacket *packet = av_packet_alloc();
    bool ok = false;
    int ret = 0;
    if (!soft || !packet)
        goto done;
    soft->format = AV_PIX_FMT_NV12;
    soft->width = ctx->width;
    soft->height = ctx->height;
    if ((ret = av_frame_get_buffer(soft, 0)) < 0)
        goto done;
    // Luma 16 and chroma 128 are black in limited range; the NV12 chroma plane has half the rows,
    // 540 for a height of 1080.
    memset(soft->data[0], 16, size_t(soft->linesize[0]) * size_t(ctx->height));
    memset(soft->data[1], 128, size_t(soft->linesize[1]) * size_t(ctx->height / 2));
    soft->pts = 0;
    // Only a context with a frame pool needs the upload into a surface; the others get the
    // software frame directly.
    if (ctx->hw_frames_ctx) {
        hard = av_frame_alloc();
        if (!hard || (ret = av_hwframe_get_buffer(ctx->hw_frames_ctx, hard, 0)) < 0
            || (ret = av_hwframe_transfer_data(hard, soft, 0)) < 0)
            goto done;
        hard->pts = 0;
    }
    // The null frame starts draining, so an encoder that buffers frames still has to deliver its
    // packet.
    if ((ret = avcodec_send_frame(ctx, hard ? hard : soft)) < 0 || (ret = avcodec_send_frame(ctx, nullptr)) < 0)
        goto done;
    while ((ret = avcodec_receive_packet(ctx, packet)) >= 0) {
        ok = ok || packet->size > 0;
        av_packet_unref(packet);
    }
    // Success needs both a packet with data and a clean end of stream; any other code ending the
    // loop is a failure, even after a packet.
    if (ret != AVERROR_EOF)
        ok = false;
done:
    if (!ok)
        *error = QStringLiteral("测试帧编码失败: %1").arg(ret < 0 ? avErrorText(ret) : QStringLiteral("无输出"));
    av_frame_free(&soft);
    av_frame_free(&hard);
    av_packet_free(&packet);
    return ok;
}

} // namespace

FfmpegHardwareProbe::FfmpegHardwareProbe(QString driRoot, QString sysfsRoot)
    : m_driRoot(std::move(driRoot))
    , m_sysfsRoot(std::move(sysfsRoot))
{
}

QList<HardwareEncoderCandidate> FfmpegHardwareProbe::candidates(const VideoEncoderConfig &config) const
{
    // The order is VAAPI on every node, NVENC once, then QSV on Intel nodes. With renderD128
    // (0x8086), renderD129 (0x10de) and config.renderNode naming the latter, the list is VAAPI on
    // 129, VAAPI on 128, NVENC, QSV on 128. A configured node that was not found is not added.
    QStringList nodes = drmRenderNodes(m_driRoot);
    // The capture's own GPU first: no frame has to cross to another device.
    if (!config.renderNode.isEmpty() && nodes.removeAll(config.renderNode) > 0)
        nodes.prepend(config.renderNode);

    QList<HardwareEncoderCandidate> list;
    for (const QString &node : nodes)
        list << HardwareEncoderCandidate{QStringLiteral("h264_vaapi"), EncoderType::VAAPI, node,
                                         readVendor(m_sysfsRoot, QFileInfo(node).fileName())};
    list << HardwareEncoderCandidate{QStringLiteral("h264_nvenc"), EncoderType::NVENC, QString(), QStringLiteral("0x10de")};
    for (const QString &node : nodes) {
        const QString vendor = readVendor(m_sysfsRoot, QFileInfo(node).fileName());
        if (vendor == QLatin1String("0x8086"))
            list << HardwareEncoderCandidate{QStringLiteral("h264_qsv"), EncoderType::QSV, node, vendor};
    }
    return list;
}

AVCodecContext *FfmpegHardwareProbe::open(const HardwareEncoderCandidate &candidate, const VideoEncoderConfig &config,
                                          QString *error)
{
    AVCodecContext *trial = openOnce(candidate, config, error);
    if (!trial)
        return nullptr;
    const bool proven = encodeTestFrame(trial, error);
    // The trial is freed before the second open, so the two never hold an encoder session at the
    // same time.
    avcodec_free_context(&trial);
    if (!proven)
        return nullptr;
    // A drained encoder cannot take frames again, so the recording gets a fresh one.
    return openOnce(candidate, config, error);
}
