/*
 * Turns one camera sample into a buffer from the shared pool, as NV12 or as BGRA. outputFormat()
 * decides which of the two suits a native mode, and convert() follows that choice: NV12 is copied
 * plane by plane, while BGRA is reached by a route that depends on the sample's own layout. Raw
 * samples are checked against their stride and length before a byte is read; MJPEG takes its size
 * from the decoded picture instead. A sample that fails, or a pool that gives no buffer, yields
 * null.
 */
#include "CameraFrameConverter.h"

#include "MjpegDecoder.h"
#include "YuvToBgra.h"
#include "frames/FrameBufferPool.h"

#include <QDebug>

#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace {
// The stride the device gave, or packed rows when it gave none.
int strideOf(const CameraSample &sample, int packedRowBytes)
{
    return sample.bytesPerLine > 0 ? sample.bytesPerLine : packedRowBytes;
}

// A picture of `rows` rows at `stride` needs stride * (rows - 1) + rowBytes bytes; the device's
// buffers hold whole rows, so stride * rows is asked, which also covers the last row's padding.
bool holdsPicture(const CameraSample &sample, int stride, int rowBytes, std::size_t rows)
{
    if (stride < rowBytes) {
        qWarning() << "[Camera] 行跨度不足 期望至少:" << rowBytes << "实际:" << stride;
        return false;
    }
    // The check above makes the stride positive, so the cast keeps its value and the product is
    // formed in size_t, not int. NV12 at 1280x720 with packed rows asks for 1280 * 1080 = 1382400
    // bytes.
    const std::size_t expected = std::size_t(stride) * rows;
    if (!sample.data || sample.length < expected) {
        qWarning() << "[Camera] 数据大小不匹配 期望:" << expected << "实际:" << sample.length;
        return false;
    }
    return true;
}

bool isUsableSize(const QSize &size)
{
    return size.width() > 0 && size.height() > 0;
}
} // namespace

CameraFrameConverter::CameraFrameConverter(std::shared_ptr<FrameBufferPool> pool)
    : m_pool(std::move(pool))
{
}

CameraFrameConverter::~CameraFrameConverter() = default;

FrameData::TextureFormat CameraFrameConverter::outputFormat(CameraPixelFormat native, const QSize &size)
{
    // NV12 in a size that the frame buffer does not support falls back to BGRA; its samples then
    // take the CPU conversion at the end of toBgra().
    if (native == CameraPixelFormat::Nv12 && FrameBuffer::isSupported(FrameData::TextureFormat_NV12, size))
        return FrameData::TextureFormat_NV12;
    return FrameData::TextureFormat_BGRA8;
}

std::shared_ptr<const FrameBuffer> CameraFrameConverter::convert(const CameraSample &sample,
                                                                 FrameData::TextureFormat output)
{
    if (output == FrameData::TextureFormat_NV12)
        return toNv12(sample);
    if (output == FrameData::TextureFormat_BGRA8)
        return toBgra(sample);
    return nullptr;
}

std::shared_ptr<FrameBuffer> CameraFrameConverter::toNv12(const CameraSample &sample)
{
    if (sample.pixelFormat != CameraPixelFormat::Nv12 || !isUsableSize(sample.size))
        return nullptr;
    const int width = sample.size.width();
    const int height = sample.size.height();
    const int stride = strideOf(sample, width);
    // The chroma plane follows the luma plane at the same stride.
    if (!holdsPicture(sample, stride, width, std::size_t(height) + std::size_t(height) / 2))
        return nullptr;
    auto buffer = m_pool->acquire(FrameData::TextureFormat_NV12, sample.size);
    if (!buffer)
        return nullptr;
    // The samples are copied unconverted, so their range has to travel with the buffer. The BGRA
    // routes use the range up during conversion instead.
    buffer->setFullRange(sample.range == CameraColorRange::Full);
    // The source pointer runs on from the last luma row into the first chroma row, so the planes
    // must be copied in this order. A row is width bytes in both, since the half-width chroma has
    // two bytes a pair. Source and buffer strides may differ, hence the copy row by row.
    const uint8_t *src = sample.data;
    for (int plane = 0; plane < 2; ++plane) {
        for (int row = 0; row < buffer->planeHeight(plane); ++row) {
            std::memcpy(buffer->data(plane) + std::ptrdiff_t(row) * buffer->stride(plane), src, std::size_t(width));
            src += stride;
        }
    }
    return buffer;
}

std::shared_ptr<FrameBuffer> CameraFrameConverter::toBgra(const CameraSample &sample)
{
    switch (sample.pixelFormat) {
    case CameraPixelFormat::Mjpg:
        return decodeMjpeg(sample);
    case CameraPixelFormat::Rgb32:
        return packedToBgra(sample, 4);
    case CameraPixelFormat::Rgb24:
    case CameraPixelFormat::Bgr24:
        return packedToBgra(sample, 3);
    case CameraPixelFormat::Other:
        // The layout is unknown, so the bytes are taken over as four to a pixel; a sample too
        // short for that is still refused by the size check.
        qWarning() << "[Camera] 未知输出格式，按 RGB32 处理";
        return packedToBgra(sample, 4);
    case CameraPixelFormat::Nv12:
    case CameraPixelFormat::Yuy2:
        break;
    }

    if (!isUsableSize(sample.size))
        return nullptr;
    const int width = sample.size.width();
    const int height = sample.size.height();
    std::shared_ptr<FrameBuffer> buffer;
    if (sample.pixelFormat == CameraPixelFormat::Yuy2) {
        // Pixels come in pairs sharing U and V; an odd width still has the whole last pair.
        const int rowBytes = (width + 1) / 2 * 4;
        // A width of 5 makes three pairs, so a packed row is 12 bytes, not 10.
        const int stride = strideOf(sample, rowBytes);
        if (!holdsPicture(sample, stride, rowBytes, std::size_t(height)))
            return nullptr;
        buffer = m_pool->acquire(FrameData::TextureFormat_BGRA8, sample.size);
        if (buffer)
            convertYuy2ToBgra(sample.data, stride, buffer->data(0), buffer->stride(0), width, height, sample.range);
        return buffer;
    }

    qWarning() << "[Camera] NV12 使用 CPU 回退(BGRA)，性能较差";
    // Width and height are rounded up for the chroma here, unlike in toNv12(): a 5x5 picture needs
    // 6 bytes a row and 5 + 3 = 8 rows.
    const int rowBytes = (width + 1) / 2 * 2;
    const int stride = strideOf(sample, rowBytes);
    if (!holdsPicture(sample, stride, rowBytes, std::size_t(height) + std::size_t(height + 1) / 2))
        return nullptr;
    buffer = m_pool->acquire(FrameData::TextureFormat_BGRA8, sample.size);
    if (buffer) {
        // The chroma begins after height whole strides, padding included, not after width * height
        // bytes.
        convertNv12ToBgra(sample.data, sample.data + std::size_t(stride) * height, stride, buffer->data(0),
                          buffer->stride(0), width, height, sample.range);
    }
    return buffer;
}

std::shared_ptr<FrameBuffer> CameraFrameConverter::packedToBgra(const CameraSample &sample, int bytesPerPixel)
{
    if (!isUsableSize(sample.size))
        return nullptr;
    const int width = sample.size.width();
    const int height = sample.size.height();
    const int rowBytes = width * bytesPerPixel;
    const int stride = strideOf(sample, rowBytes);
    if (!holdsPicture(sample, stride, rowBytes, std::size_t(height)))
        return nullptr;
    auto buffer = m_pool->acquire(FrameData::TextureFormat_BGRA8, sample.size);
    if (!buffer)
        return nullptr;
    // The buffer wants B G R order. Rgb24 arrives as R G B and has its outer bytes exchanged;
    // Bgr24 is already in order and only gains the fourth byte.
    const bool swap = sample.pixelFormat == CameraPixelFormat::Rgb24;
    for (int row = 0; row < height; ++row) {
        const uint8_t *src = sample.data + std::ptrdiff_t(row) * stride;
        uint8_t *dst = buffer->data(0) + std::ptrdiff_t(row) * buffer->stride(0);
        // Four-byte rows are copied whole, so their fourth byte stays as the camera gave it, while
        // the three-byte layouts get an opaque 255.
        if (bytesPerPixel == 4) {
            std::memcpy(dst, src, std::size_t(rowBytes));
            continue;
        }
        for (int x = 0; x < width; ++x, src += 3, dst += 4) {
            dst[0] = swap ? src[2] : src[0];
            dst[1] = src[1];
            dst[2] = swap ? src[0] : src[2];
            dst[3] = 255;
        }
    }
    return buffer;
}

std::shared_ptr<FrameBuffer> CameraFrameConverter::decodeMjpeg(const CameraSample &sample)
{
    // The decoder is made at the first MJPEG sample and kept for later ones, so cameras with other
    // layouts never pay for it.
    if (!m_mjpeg)
        m_mjpeg = std::make_unique<MjpegDecoder>();
    const AVFrame *frame = m_mjpeg->decode(sample.data, sample.length);
    // A missing frame and an unknown pixel format both leave the descriptor null, so the single
    // test below covers them along with unsuitable layouts.
    const AVPixFmtDescriptor *desc = frame ? av_pix_fmt_desc_get(AVPixelFormat(frame->format)) : nullptr;
    // 8-bit planar YUV (any subsampling up to 4:1) or grey, which is what JPEG carries.
    const bool usable = desc && !(desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BE))
        && desc->comp[0].depth == 8 && desc->log2_chroma_w <= 2 && desc->log2_chroma_h <= 2
        && (desc->nb_components == 1 || ((desc->flags & AV_PIX_FMT_FLAG_PLANAR) && desc->nb_components >= 3));
    if (!usable) {
        // The count runs for the converter's whole life and is not cleared by a good picture; it
        // warns at 1, 100, 200 and so on, so a broken stream cannot flood the log.
        ++m_decodeFailures;
        if (m_decodeFailures == 1 || m_decodeFailures % 100 == 0)
            qWarning() << "[Camera] MJPEG 解码失败 累计:" << m_decodeFailures;
        return nullptr;
    }

    // The decoded picture sets the size, which may differ from sample.size; the loops below must
    // stay within this one.
    const QSize size(frame->width, frame->height);
    auto buffer = m_pool->acquire(FrameData::TextureFormat_BGRA8, size);
    if (!buffer)
        return nullptr;
    // JPEG is full range; the decoder says so, and a stream that says otherwise is believed.
    const bool full = frame->color_range == AVCOL_RANGE_JPEG || frame->color_range == AVCOL_RANGE_UNSPECIFIED;
    const CameraColorRange range = full ? CameraColorRange::Full : CameraColorRange::Limited;
    static const uint8_t neutralChroma = 128;
    const bool grey = desc->nb_components == 1;
    for (int row = 0; row < size.height(); ++row) {
        const uint8_t *luma = frame->data[0] + std::ptrdiff_t(row) * frame->linesize[0];
        // A grey picture has no chroma planes. Both pointers then stay on one neutral byte, and
        // the step of 0 passed below keeps them there for the whole row.
        const uint8_t *u = &neutralChroma;
        const uint8_t *v = &neutralChroma;
        if (!grey) {
            // With chroma at half height the shift is 1, so picture rows 6 and 7 both read chroma
            // row 3; at full height it is 0 and each row has its own.
            const int chromaRow = row >> desc->log2_chroma_h;
            u = frame->data[1] + std::ptrdiff_t(chromaRow) * frame->linesize[1];
            v = frame->data[2] + std::ptrdiff_t(chromaRow) * frame->linesize[2];
        }
        convertYuvRowToBgra(luma, 1, u, v, grey ? 0 : 1, grey ? 0 : desc->log2_chroma_w,
                            buffer->data(0) + std::ptrdiff_t(row) * buffer->stride(0), size.width(), range);
    }
    return buffer;
}
