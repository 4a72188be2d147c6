/*
 * Each call to convert first goes through prepare, which keeps one scaler context per band and
 * rebuilds the set only when the format, range or either size differs from the last call. The
 * bands then run in parallel, each thread with its own context and its own rows, and the calling
 * thread takes band 0. Contexts and band tops are shared state without a lock, so calls on one
 * object must not overlap.
 */
#include "media/BandedColorConverter.h"

#include <thread>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

BandedColorConverter::BandedColorConverter(int bands)
    : m_bands(qBound(1, bands, 8))
{
}

BandedColorConverter::~BandedColorConverter()
{
    release();
}

void BandedColorConverter::release()
{
    // Also runs after a failed prepare, when only some of the bands have a context.
    for (SwsContext *ctx : m_contexts)
        sws_freeContext(ctx);
    m_contexts.clear();
    m_bandTops.clear();
    m_format = -1;
}

bool BandedColorConverter::prepare(int sourceFormat, int width, int height, const AVFrame *target,
                                   bool sourceFullRange)
{
    const bool rgbSource = sourceFormat == AV_PIX_FMT_BGRA || sourceFormat == AV_PIX_FMT_RGBA;
    // RGB counts as full range whatever the caller passed, so a changed flag alone does not
    // rebuild the contexts for an RGB source.
    const bool fullRange = rgbSource || sourceFullRange;
    if (!m_contexts.empty() && sourceFormat == m_format && fullRange == m_sourceFullRange && width == m_width
        && height == m_height
        && target->format == m_targetFormat && target->width == m_targetWidth && target->height == m_targetHeight)
        return true;
    release();
    if (sourceFormat == AV_PIX_FMT_NONE)
        return false;
    // Bands need the same size on both sides and even heights (4:2:0 chroma rows).
    const bool banded = width == target->width && height == target->height && height >= 16 * m_bands;
    const int bands = banded ? m_bands : 1;
    // Tops are rounded down to even rows so that no band splits a chroma row. With 1080 rows and 8
    // bands, band 1 starts at 134 instead of 135 and band 2 at 270.
    for (int b = 0; b < bands; ++b)
        m_bandTops.push_back(((height * b / bands) / 2) * 2);
    // The closing entry lets the last band compute its row count as next top minus own top, like
    // the others.
    m_bandTops.push_back(height);
    for (int b = 0; b < bands; ++b) {
        const int rows = m_bandTops[b + 1] - m_bandTops[b];
        // The ranges are known before the context is set up: a same-size YUV conversion takes a
        // plain copy that a later sws_setColorspaceDetails would not change.
        SwsContext *ctx = sws_alloc_context();
        if (ctx) {
            av_opt_set_int(ctx, "srcw", width, 0);
            av_opt_set_int(ctx, "srch", banded ? rows : height, 0);
            av_opt_set_int(ctx, "src_format", sourceFormat, 0);
            av_opt_set_int(ctx, "dstw", target->width, 0);
            av_opt_set_int(ctx, "dsth", banded ? rows : target->height, 0);
            av_opt_set_int(ctx, "dst_format", target->format, 0);
            av_opt_set_int(ctx, "sws_flags", SWS_BILINEAR, 0);
            av_opt_set_int(ctx, "src_range", fullRange ? 1 : 0, 0);
            av_opt_set_int(ctx, "dst_range", 0, 0);
            if (sws_init_context(ctx, nullptr, nullptr) < 0) {
                sws_freeContext(ctx);
                ctx = nullptr;
            }
        }
        if (!ctx) {
            release();
            return false;
        }
        // RGB captures are full range; captured YUV is BT.709, limited unless its source says
        // full (a camera may). Out: BT.709 limited.
        sws_setColorspaceDetails(ctx, sws_getCoefficients(rgbSource ? SWS_CS_DEFAULT : SWS_CS_ITU709), fullRange ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
        m_contexts.push_back(ctx);
    }
    // The key is stored only once every context exists; after a failure the context list is empty,
    // so the next call tries again.
    m_format = sourceFormat;
    m_sourceFullRange = fullRange;
    m_width = width;
    m_height = height;
    m_targetFormat = target->format;
    m_targetWidth = target->width;
    m_targetHeight = target->height;
    return true;
}

bool BandedColorConverter::convert(const uint8_t *const planes[2], const int strides[2], int sourceFormat, int width,
                                   int height, AVFrame *target, bool sourceFullRange)
{
    if (!prepare(sourceFormat, width, height, target, sourceFullRange))
        return false;
    const AVPixFmtDescriptor *targetDesc = av_pix_fmt_desc_get(AVPixelFormat(target->format));
    const bool twoPlaneSource = sourceFormat == AV_PIX_FMT_NV12 || sourceFormat == AV_PIX_FMT_NV21;
    auto runBand = [&](int b) {
        const int top = m_bandTops[b];
        const int rows = m_bandTops[b + 1] - top;
        // Chroma of a two-plane source has half the rows, so band top 134 begins at chroma row 67.
        const uint8_t *src[4] = {planes[0] + qsizetype(top) * strides[0],
                                 twoPlaneSource ? planes[1] + qsizetype(top / 2) * strides[1] : nullptr, nullptr, nullptr};
        const int srcStride[4] = {strides[0], twoPlaneSource ? strides[1] : 0, 0, 0};
        uint8_t *dst[4] = {};
        for (int p = 0; p < 4 && target->data[p]; ++p) {
            const int shift = (p == 1 || p == 2) ? targetDesc->log2_chroma_h : 0;
            dst[p] = target->data[p] + qsizetype(m_contexts.size() > 1 ? (top >> shift) : 0) * target->linesize[p];
        }
        // Each context was set up for its band alone, so the slice starts at row 0 and the plane
        // pointers carry the offset.
        sws_scale(m_contexts[b], src, srcStride, 0, m_contexts.size() > 1 ? rows : height, dst, target->linesize);
    };
    const int bands = int(m_contexts.size());
    if (bands == 1) {
        runBand(0);
        return true;
    }
    // A thread per band and frame: starting one costs microseconds against milliseconds of work.
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(bands - 1));
    for (int b = 1; b < bands; ++b)
        helpers.emplace_back(runBand, b);
    runBand(0);
    // The helpers use this call's locals and the caller's planes by reference, so all must finish
    // before returning.
    for (std::thread &helper : helpers)
        helper.join();
    return true;
}
