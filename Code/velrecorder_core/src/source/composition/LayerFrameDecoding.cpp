#include "composition/LayerFrameDecoding.h"

#include "composition/DecoderManager.h"
#include "composition/GLTextureUpload.h"
#include "composition/GPUCompositor.h"

#include <QDebug>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

int64_t framePts(const AVFrame *f)
{
    return f->pts != AV_NOPTS_VALUE ? f->pts : f->best_effort_timestamp;
}

enum class Step { Frame, NeedInput, Ended, Failed };

// One frame out of the decoder, feeding it packets (and at the end the drain request) as needed.
Step nextFrame(LayerVideoSource *s, AVPacket *packet, AVFrame *out)
{
    for (;;) {
        int ret = avcodec_receive_frame(s->codecContext, out);
        if (ret >= 0)
            return Step::Frame;
        if (ret == AVERROR_EOF)
            return Step::Ended;
        if (ret != AVERROR(EAGAIN))
            return Step::Failed;
        ret = av_read_frame(s->formatContext, packet);
        if (ret < 0) {
            // End of the file (or a read error): drain what the decoder still holds.
            if (avcodec_send_packet(s->codecContext, nullptr) < 0)
                return Step::Ended;
            continue;
        }
        if (packet->stream_index == s->streamIndex)
            avcodec_send_packet(s->codecContext, packet); // a broken packet is skipped
        av_packet_unref(packet);
    }
}

const AVPixelFormat kFullRangeFormats[][2] = {
    { AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P },
    { AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV422P },
    { AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUV444P },
    { AV_PIX_FMT_YUVJ440P, AV_PIX_FMT_YUV440P },
};

int swsColourSpace(int matrix)
{
    switch (matrix) {
    case GPUFrame::Bt601: return SWS_CS_ITU601;
    case GPUFrame::Bt2020: return SWS_CS_BT2020;
    default: return SWS_CS_ITU709;
    }
}

} // namespace

SwsContext *createRgbaScaler(int width, int height, int sourceFormat)
{
    int format = sourceFormat;
    bool fullRange = false;
    for (const auto &pair : kFullRangeFormats) {
        if (format == pair[0]) {
            format = pair[1];
            fullRange = true;
        }
    }
    SwsContext *ctx = sws_getContext(width, height, AVPixelFormat(format), width, height, AV_PIX_FMT_RGBA,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (ctx && fullRange) {
        const int *coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
        sws_setColorspaceDetails(ctx, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
    }
    return ctx;
}

int64_t decodeFirstFramePts(LayerVideoSource *s)
{
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    int64_t result = AV_NOPTS_VALUE;
    while (packet && frame && nextFrame(s, packet, frame) == Step::Frame) {
        const int64_t pts = framePts(frame);
        av_frame_unref(frame);
        if (pts != AV_NOPTS_VALUE) {
            result = pts;
            break;
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    return result;
}

AVFrame *decodeForwardTo(LayerVideoSource *s, int64_t targetPts)
{
    AVPacket *packet = av_packet_alloc();
    AVFrame *newest = nullptr;
    AVFrame *frame = av_frame_alloc();
    while (packet && frame) {
        const Step step = nextFrame(s, packet, frame);
        if (step != Step::Frame) {
            if (step == Step::Ended)
                s->inputEnded = true;
            break;
        }
        const int64_t pts = framePts(frame);
        if (pts == AV_NOPTS_VALUE) {
            av_frame_unref(frame);
            continue;
        }
        s->lastPts = pts;
        if (!newest)
            newest = av_frame_alloc();
        if (!newest)
            break;
        av_frame_unref(newest);
        av_frame_move_ref(newest, frame);
        if (pts >= targetPts)
            break;
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    return newest;
}

namespace {

// A scaler from this frame to RGBA that uses the picture's own matrix and range, not the
// library's BT.601 default.
SwsContext *createFrameScaler(const AVFrame *frame, int32_t matrix, bool fullRange)
{
    SwsContext *ctx = createRgbaScaler(frame->width, frame->height, frame->format);
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    const bool rgbInput = desc && (desc->flags & AV_PIX_FMT_FLAG_RGB);
    if (ctx && !rgbInput) {
        sws_setColorspaceDetails(ctx, sws_getCoefficients(swsColourSpace(matrix)), fullRange ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    }
    return ctx;
}

QImage scaleToImage(SwsContext *scaler, const AVFrame *frame)
{
    QImage image(frame->width, frame->height, QImage::Format_RGBA8888);
    if (image.isNull())
        return image;
    uint8_t *dst[4] = { image.bits(), nullptr, nullptr, nullptr };
    const int dstStride[4] = { int(image.bytesPerLine()), 0, 0, 0 };
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    return image;
}

} // namespace

QImage frameToRgbaImage(LayerVideoSource *s, const AVFrame *frame)
{
    int32_t matrix = GPUFrame::Bt709;
    bool fullRange = false;
    yuvColourOfFrame(frame, &matrix, &fullRange);
    if (!s->scaler || s->scalerFormat != frame->format || s->scalerMatrix != matrix
        || s->scalerFullRange != fullRange || s->scalerSize != QSize(frame->width, frame->height)) {
        sws_freeContext(s->scaler);
        s->scaler = createFrameScaler(frame, matrix, fullRange);
        s->scalerFormat = frame->format;
        s->scalerMatrix = matrix;
        s->scalerFullRange = fullRange;
        s->scalerSize = QSize(frame->width, frame->height);
    }
    if (!s->scaler)
        return QImage();
    return scaleToImage(s->scaler, frame);
}

QImage decodedFrameToImage(const AVFrame *frame)
{
    if (!frame || frame->width <= 0 || frame->height <= 0 || frame->format < 0)
        return QImage();
    int32_t matrix = GPUFrame::Bt709;
    bool fullRange = false;
    yuvColourOfFrame(frame, &matrix, &fullRange);
    SwsContext *scaler = createFrameScaler(frame, matrix, fullRange);
    if (!scaler)
        return QImage();
    QImage image = scaleToImage(scaler, frame);
    sws_freeContext(scaler);
    return image;
}

namespace {

bool holdsTarget(const LayerVideoSource *s, int64_t target)
{
    return (s->lastPts >= 0 && s->lastPts >= target) || s->inputEnded;
}

int64_t targetPts(const LayerVideoSource *s, int64_t timeMs)
{
    return av_rescale_q(timeMs, AVRational { 1, 1000 }, s->formatContext->streams[s->streamIndex]->time_base);
}

// Uploads the frame's planes into the source's current frame (in place when it fits).
void uploadFrame(DecoderManager *m, LayerVideoSource *s, const AVFrame *frame, bool log)
{
    const int w = frame->width;
    const int h = frame->height;
    if (isUploadableFrameFormat(frame->format)) {
        if (s->currentFrame && m->compositor->updateFrameFromHWFrame(s->currentFrame.get(), frame))
            return;
        s->currentFrame = m->compositor->createFrameFromHWFrame(frame, w, h);
        if (log)
            qDebug() << "readLayerGPUFrame - 创建软件解码 GPU 纹理:" << s->layerId << "尺寸:" << w << "x" << h;
        return;
    }
    // A format the shader does not read (4:2:2, 10-bit, ...): converted once, then uploaded.
    const QImage image = frameToRgbaImage(s, frame);
    if (s->currentFrame && !s->currentFrame->isNV12 && s->currentFrame->width == w && s->currentFrame->height == h
        && m->compositor->updateFrameFromImage(s->currentFrame.get(), image))
        return;
    s->currentFrame = m->compositor->createFrameFromImage(image);
}

} // namespace

bool readLayerGPUFrame(DecoderManager *m, LayerVideoSource *s, int64_t timeMs)
{
    const bool log = timeMs == 0;
    if (!s || !s->formatContext || !s->codecContext) {
        if (log)
            qDebug() << "readLayerGPUFrame - formatContext 或 codecContext 为空:" << (s ? s->layerId : QString());
        return false;
    }
    const int64_t target = targetPts(s, timeMs);
    if (holdsTarget(s, target)) {
        const bool has = s->currentFrame || !s->image.isNull();
        if (!has && log)
            qDebug() << "readLayerGPUFrame - 已有帧但 GPU 帧为空:" << s->layerId << "currentPts:" << s->lastPts
                     << "targetPts:" << target;
        return has;
    }
    AVFrame *frame = decodeForwardTo(s, target);
    if (frame) {
        if (m && m->compositor) {
            uploadFrame(m, s, frame, log);
            if (s->currentFrame)
                s->currentFrame->timestampMs = s->lastPts;
        } else {
            s->currentFrame.reset();
            s->image = frameToRgbaImage(s, frame);
        }
        av_frame_free(&frame);
    }
    const bool ok = s->currentFrame || !s->image.isNull();
    if (!ok && log)
        qDebug() << "readLayerGPUFrame - 最终失败:" << s->layerId << "gotFrame:" << (s->lastPts >= target)
                 << "GPU帧:" << bool(s->currentFrame) << "CPU帧:" << !s->image.isNull();
    return ok;
}

bool readLayerCPUFrame(DecoderManager *, LayerVideoSource *s, int64_t timeMs)
{
    if (!s || !s->formatContext || !s->codecContext)
        return false;
    const int64_t target = targetPts(s, timeMs);
    if (holdsTarget(s, target))
        return !s->image.isNull();
    AVFrame *frame = decodeForwardTo(s, target);
    if (frame) {
        s->image = frameToRgbaImage(s, frame);
        av_frame_free(&frame);
    }
    return !s->image.isNull();
}
