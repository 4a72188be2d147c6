/*
 * Opens a hardware decoder by trying it out. openVaapiDecoder first turns streams down by codec
 * and pixel format, then walks the render nodes: it creates a device, opens a decoder on it,
 * decodes one picture and downloads it. The trial consumes packets from the shared input, so the
 * input is rewound after it, whatever the outcome, before the next node or the caller reads. The
 * first node that passes hands its context and device to the caller; if none does, the reasons of
 * the nodes are joined into the failure text.
 */
#include "media/VaapiDecoderOpen.h"

#include "media/DrmRenderNodes.h"
#include "media/FfmpegText.h"
#include "media/HardwareFrameDownload.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/buffer.h>
#include <libavutil/hwcontext.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Checks chroma and depth before a device is opened. yuv420p10 has both chroma shifts at 1 and
// depth 10 and passes; yuv422p has a vertical shift of 0 and is turned down.
bool takesVaapiProfile(const AVCodecParameters *par, QString *why)
{
    const auto *desc = av_pix_fmt_desc_get(AVPixelFormat(par->format));
    if (!desc)
        return true; // unknown until decoded: the trial picture decides
    if (desc->log2_chroma_w != 1 || desc->log2_chroma_h != 1 || desc->comp[0].depth > 10) {
        *why = QStringLiteral("像素格式 %1 无 VAAPI 配置").arg(QString::fromLatin1(desc->name));
        return false;
    }
    return true;
}

// Looks for a config that works from hw_device_ctx, since that is what openVaapiDecoder sets.
// FFmpeg ends the list with null.
bool offersVaapiDevice(const AVCodec *codec)
{
    for (int i = 0;; ++i) {
        const AVCodecHWConfig *config = avcodec_get_hw_config(codec, i);
        if (!config)
            return false;
        if (config->device_type == AV_HWDEVICE_TYPE_VAAPI
            && (config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX))
            return true;
    }
}

// NoPicture also covers receive errors and a stream that ends first; the caller accepts OnGpu
// alone.
enum class Trial { OnGpu, NotOnGpu, NoPicture };

// Decodes until the first picture and checks it came out as a VAAPI surface that downloads.
Trial decodeTrialPicture(AVFormatContext *input, int streamIndex, AVCodecContext *context, QString *why)
{
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    Trial result = Trial::NoPicture;
    bool inputEnded = false;
    while (packet && frame && result == Trial::NoPicture) {
        // Receiving comes before sending, so the decoder has room for the packet sent after
        // EAGAIN.
        int ret = avcodec_receive_frame(context, frame);
        if (ret >= 0) {
            // selectVaapiPixelFormat may have fallen back to a software format, in which case
            // decoding works but not on the GPU.
            if (frame->format != AV_PIX_FMT_VAAPI) {
                *why = QStringLiteral("解码器未输出 VAAPI 帧");
                result = Trial::NotOnGpu;
                break;
            }
            HardwareFrameDownload download;
            AVFrame *copy = download.download(frame, why);
            result = copy ? Trial::OnGpu : Trial::NotOnGpu;
            av_frame_free(&copy);
            break;
        }
        // EAGAIN asks for more input. Once the input has ended nothing is left to send, and
        // stopping here prevents an endless loop.
        if (ret != AVERROR(EAGAIN) || inputEnded) {
            *why = QStringLiteral("试解码失败: %1").arg(avErrorText(ret));
            break;
        }
        if (av_read_frame(input, packet) < 0) {
            inputEnded = true;
            // A null packet starts draining, so a picture held back for reordering still comes
            // out.
            avcodec_send_packet(context, nullptr);
            continue;
        }
        if (packet->stream_index == streamIndex) {
            ret = avcodec_send_packet(context, packet);
            if (ret < 0 && ret != AVERROR(EAGAIN)) {
                *why = QStringLiteral("试解码失败: %1").arg(avErrorText(ret));
                av_packet_unref(packet);
                result = Trial::NotOnGpu;
                break;
            }
        }
        av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    return result;
}

// A stream may have no start time; 0 stands in then. If the keyframe seek fails, the second try
// accepts any frame.
void rewind(AVFormatContext *input, int streamIndex)
{
    const AVStream *stream = input->streams[streamIndex];
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    if (av_seek_frame(input, streamIndex, start, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(input, streamIndex, start, AVSEEK_FLAG_ANY | AVSEEK_FLAG_BACKWARD);
}

} // namespace

// VAAPI wins wherever it stands in the list; the second pass skips other hardware formats, for
// which no device is set.
int selectVaapiPixelFormat(AVCodecContext *, const int *formats)
{
    if (!formats)
        return AV_PIX_FMT_NONE;
    for (const int *f = formats; *f != AV_PIX_FMT_NONE; ++f) {
        if (*f == AV_PIX_FMT_VAAPI)
            return *f;
    }
    for (const int *f = formats; *f != AV_PIX_FMT_NONE; ++f) {
        const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(*f));
        if (desc && !(desc->flags & AV_PIX_FMT_FLAG_HWACCEL))
            return *f;
    }
    return AV_PIX_FMT_NONE;
}

VaapiDecoder openVaapiDecoder(AVFormatContext *input, int streamIndex, const QString &driRoot)
{
    VaapiDecoder result;
    if (!input || streamIndex < 0 || streamIndex >= int(input->nb_streams)) {
        result.failure = QStringLiteral("没有视频流");
        return result;
    }
    AVStream *stream = input->streams[streamIndex];
    const AVCodecParameters *par = stream->codecpar;
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    if (!codec || !offersVaapiDevice(codec)) {
        result.failure = QStringLiteral("解码器 %1 不支持 VAAPI").arg(codec ? QString::fromLatin1(codec->name)
                                                                            : QStringLiteral("(无)"));
        return result;
    }
    if (!takesVaapiProfile(par, &result.failure))
        return result;
    const QStringList nodes = drmRenderNodes(driRoot);
    if (nodes.isEmpty()) {
        result.failure = QStringLiteral("%1 下没有 DRM 渲染节点").arg(driRoot);
        return result;
    }

    QStringList failures;
    for (const QString &node : nodes) {
        AVBufferRef *device = nullptr;
        int ret = av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, node.toLocal8Bit().constData(), nullptr, 0);
        if (ret < 0) {
            failures << QStringLiteral("%1: 无法创建 VAAPI 设备 (%2)").arg(node, avErrorText(ret));
            continue;
        }
        AVCodecContext *context = avcodec_alloc_context3(codec);
        ret = context ? avcodec_parameters_to_context(context, par) : AVERROR(ENOMEM);
        if (ret >= 0) {
            // The context gets a reference of its own, so `device` stays a separate one for the
            // caller to release.
            context->hw_device_ctx = av_buffer_ref(device);
            context->get_format = [](AVCodecContext *c, const AVPixelFormat *f) {
                return AVPixelFormat(selectVaapiPixelFormat(c, reinterpret_cast<const int *>(f)));
            };
            context->pkt_timebase = stream->time_base;
            // The decoder manager keeps its last picture while decoding on.
            context->extra_hw_frames = 2;
            ret = context->hw_device_ctx ? avcodec_open2(context, codec, nullptr) : AVERROR(ENOMEM);
        }
        if (ret < 0) {
            failures << QStringLiteral("%1: 无法打开硬件解码器 %2 (%3)").arg(node, QString::fromLatin1(codec->name),
                                                                          avErrorText(ret));
            avcodec_free_context(&context);
            av_buffer_unref(&device);
            continue;
        }
        QString why;
        const Trial trial = decodeTrialPicture(input, streamIndex, context, &why);
        rewind(input, streamIndex);
        if (trial == Trial::OnGpu) {
            // Drops the trial's pictures and any end-of-stream state, so the decoder can start
            // again with the rewound input.
            avcodec_flush_buffers(context);
            result.context = context;
            result.device = device;
            result.renderNode = node;
            result.failure.clear();
            return result;
        }
        failures << QStringLiteral("%1: %2").arg(node, why.isEmpty() ? QStringLiteral("没有可解码的画面") : why);
        avcodec_free_context(&context);
        av_buffer_unref(&device);
    }
    result.failure = failures.join(QStringLiteral("; "));
    return result;
}
