/*
 * Converts a decoded frame to an RGBA QImage on the CPU. decodedFrameToImage reads the frame's
 * matrix and range, builds a scaler for them, runs the picture through it and frees it again. A
 * caller with many frames can hold one createFrameScaler result and call scaleToImage itself, as
 * long as size, format and colour stay the same.
 */
#include "media/FrameImage.h"

#include "gpu/GLTextureUpload.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// Each YUVJ name maps to the plain layout with the same planes; its full range is then passed to
// swscale separately.
const AVPixelFormat kFullRangeFormats[][2] = {
    { AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P },
    { AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV422P },
    { AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUV444P },
    { AV_PIX_FMT_YUVJ440P, AV_PIX_FMT_YUV440P },
};

// A value other than Bt601 and Bt2020 gives the BT.709 table.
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
    // The plain format no longer says full range, so it is set here; brightness 0 and 1 << 16 (1.0
    // in 16.16) for contrast and saturation change nothing.
    if (ctx && fullRange) {
        const int *coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
        sws_setColorspaceDetails(ctx, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
    }
    return ctx;
}

SwsContext *createFrameScaler(const AVFrame *frame, int32_t matrix, bool fullRange)
{
    SwsContext *ctx = createRgbaScaler(frame->width, frame->height, frame->format);
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    const bool rgbInput = desc && (desc->flags & AV_PIX_FMT_FLAG_RGB);
    // RGB input has no YUV matrix to undo, so it keeps the scaler's default setup.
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

QImage decodedFrameToImage(const AVFrame *frame)
{
    // A frame without a picture has format -1 and no size, which swscale can't take.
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
