#include "composition/LayerFrameDecoding.h"

#include "composition/DecoderManager.h"
#include "gpu/GLTextureUpload.h"
#include "composition/GPUCompositor.h"
#include "media/FrameImage.h"
#include "media/HardwareFrameDownload.h"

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

} // namespace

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
    AVFrame *newest = nullptr;
    // The frame decoded ahead last time is shown once its time has come.
    if (s->nextFrame) {
        const int64_t pts = framePts(s->nextFrame);
        if (pts > targetPts && s->lastPts >= 0)
            return nullptr;
        newest = s->nextFrame;
        s->nextFrame = nullptr;
        s->lastPts = pts;
        if (pts > targetPts)
            return newest;
    }
    AVPacket *packet = av_packet_alloc();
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
        // A frame after the target is kept for a later time, unless nothing has been shown yet
        // (times before the first frame show the first frame).
        if (pts > targetPts && (newest || s->lastPts >= 0)) {
            s->nextFrame = frame;
            frame = nullptr;
            break;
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
    // Only the picture that is shown leaves the GPU; the ones decoded past are never copied.
    if (newest && newest->hw_frames_ctx && s->download) {
        QString error;
        AVFrame *copy = s->download->download(newest, &error);
        av_frame_free(&newest);
        if (!copy)
            qWarning().noquote() << "硬件帧传输失败: " + error;
        newest = copy;
    }
    return newest;
}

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

namespace {

// The frame shown is still the latest at or before the target: the next one lies after it, or
// the file has no more.
bool holdsTarget(const LayerVideoSource *s, int64_t target)
{
    if (s->nextFrame)
        return s->lastPts >= 0 && framePts(s->nextFrame) > target;
    return s->inputEnded || (s->lastPts >= 0 && s->lastPts >= target);
}

// The last stream tick of millisecond `timeMs`: callers truncate exact times to whole
// milliseconds, so a frame anywhere in that millisecond is at or before the time meant.
int64_t targetPts(const LayerVideoSource *s, int64_t timeMs)
{
    return av_rescale_q_rnd(timeMs + 1, AVRational { 1, 1000 }, s->formatContext->streams[s->streamIndex]->time_base,
                            AV_ROUND_UP)
        - 1;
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
