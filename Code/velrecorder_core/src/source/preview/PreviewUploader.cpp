/*
 * Brings decoded pictures onto the GPU by one of two routes. Formats the compositor can take
 * directly are handed over as they are, and an existing frame may be refilled instead of replaced.
 * Other formats pass through a cached swscale context into a cached image, which then becomes a
 * compositor frame. The cache has no lock of its own, so calls on one uploader must not overlap.
 */
#include "PreviewUploader.h"

#include "gpu/GLTextureUpload.h"
#include "composition/GPUCompositorGL.h"
#include "frames/GLPresentedTexture.h"

#include <QDebug>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// The YUVJ formats have the same plane layout as their plain YUV counterparts and differ only in
// range, which is reported separately through the flag.
AVPixelFormat withoutFullRange(AVPixelFormat format, bool *fullRange)
{
    *fullRange = true;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
    default: *fullRange = false; return format;
    }
}

} // namespace

PreviewUploader::PreviewUploader() = default;

PreviewUploader::~PreviewUploader()
{
    clear();
}

void PreviewUploader::clear()
{
    // The map holds raw swscale contexts, so erasing an entry alone would leak its context.
    for (auto &entry : m_scalers)
        sws_freeContext(entry.second.context);
    m_scalers.clear();
}

GPUFramePtr PreviewUploader::upload(GPUCompositorGL *compositor, const AVFrame *frame)
{
    if (!compositor || !frame)
        return nullptr;
    if (isUploadableFrameFormat(frame->format))
        return compositor->createFrameFromHWFrame(frame, frame->width, frame->height);
    int width = frame->width;
    int height = frame->height;
    const QSize canvas = compositor->canvasSize();
    // On a weak GPU a picture wider than the canvas is shrunk while it is converted. For 3840x2160
    // on a 1920 wide canvas, height becomes 2160 * 1920 / 3840 = 1080; it is computed first
    // because it needs the old width.
    if (compositor->isLowEndGpu() && canvas.width() > 0 && canvas.width() < width) {
        height = height * canvas.width() / width;
        width = canvas.width();
    }
    const QImage *image = scaleToImage(frame, width, height);
    return image ? compositor->createFrameFromImage(*image) : nullptr;
}

bool PreviewUploader::reupload(GPUCompositorGL *compositor, GPUFrame *target, const AVFrame *frame)
{
    // Pictures that need scaling are refused here, which sends the caller to upload().
    if (!compositor || !target || !frame || !isUploadableFrameFormat(frame->format))
        return false;
    return compositor->updateFrameFromHWFrame(target, frame);
}

// The returned image belongs to the cache, and the next picture with the same key overwrites it.
const QImage *PreviewUploader::scaleToImage(const AVFrame *frame, int targetWidth, int targetHeight)
{
    bool fullRange = false;
    const AVPixelFormat format = withoutFullRange(AVPixelFormat(frame->format), &fullRange);
    const ScalerKey key { frame->width, frame->height, targetWidth, targetHeight, int(format) };
    auto it = m_scalers.find(key);
    if (it == m_scalers.end()) {
        SwsContext *context = sws_getContext(frame->width, frame->height, format, targetWidth, targetHeight,
                                             AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        if (!context) {
            qWarning() << "[Preview] 帧转 GPU 失败(sws_getContext)";
            return nullptr;
        }
        // Both ranges are set to full, with brightness 0 and contrast and saturation at 1.0, which
        // is 1 << 16 in 16.16 fixed point.
        if (fullRange) {
            const int *coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
            sws_setColorspaceDetails(context, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
        }
        // Format_ARGB32 lies in memory as B, G, R, A on little-endian machines, which matches the
        // scaler's BGRA output.
        Scaler scaler { context, QImage(targetWidth, targetHeight, QImage::Format_ARGB32) };
        qDebug() << "[Preview] SwsContext 新建" << frame->width << "x" << frame->height << "->" << targetWidth
                 << "x" << targetHeight;
        it = m_scalers.emplace(key, std::move(scaler)).first;
    }
    QImage &image = it->second.image;
    uint8_t *dst[4] = { image.bits(), nullptr, nullptr, nullptr };
    const int dstStride[4] = { int(image.bytesPerLine()), 0, 0, 0 };
    sws_scale(it->second.context, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    return &image;
}

std::shared_ptr<const GLPresentedTexture> PreviewUploader::presentCopy(GPUCompositorGL *compositor,
                                                                      const GPUFrame *frame)
{
    // makeCurrent comes last, so the context is switched only once the arguments have passed.
    if (!compositor || !frame || !frame->texture || frame->isNV12 || !compositor->makeCurrent())
        return nullptr;
    QOpenGLExtraFunctions *gl = compositor->context()->extraFunctions();
    auto copy = std::make_shared<GLPresentedTexture>();
    copy->size = QSize(frame->width, frame->height);
    gl->glGenTextures(1, &copy->texture);
    gl->glBindTexture(GL_TEXTURE_2D, copy->texture);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frame->width, frame->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GLuint fbo = 0;
    gl->glGenFramebuffers(1, &fbo);
    // glCopyTexSubImage2D reads from the read framebuffer and writes to the bound texture, so the
    // source is attached here while the copy stays bound.
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    gl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frame->texture, 0);
    gl->glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, frame->width, frame->height);
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl->glDeleteFramebuffers(1, &fbo);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    // The flush must follow the fence: an unflushed fence may never reach the GPU, leaving another
    // context waiting on it.
    copy->fence = gl->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    gl->glFlush();
    return copy;
}
