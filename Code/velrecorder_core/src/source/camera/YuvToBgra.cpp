#include "YuvToBgra.h"

#include <algorithm>

namespace {
// Per byte value the scaled terms of B = (Y' + bU) >> 8, G = (Y' + gU + gV) >> 8,
// R = (Y' + rV) >> 8, rounding folded in.
struct Tables
{
    int32_t y[256];
    int32_t bU[256];
    int32_t gU[256];
    int32_t gV[256];
    int32_t rV[256];
};

Tables makeTables(CameraColorRange range)
{
    Tables t {};
    for (int i = 0; i < 256; ++i) {
        const int d = i - 128;
        if (range == CameraColorRange::Full) {
            // 1.772, 0.344, 0.714, 1.402 scaled by 256; G rounds its chroma term up so that
            // G = Y - ((88 U + 183 V - 34688) >> 8) holds exactly.
            t.y[i] = 256 * i;
            t.bU[i] = 454 * d;
            t.gU[i] = -88 * d + 255;
            t.gV[i] = -183 * d;
            t.rV[i] = 359 * d;
        } else {
            // 255/219 for luma and 255/224 for chroma on top of the same matrix.
            t.y[i] = 298 * (i - 16);
            t.bU[i] = 516 * d + 128;
            t.gU[i] = -100 * d + 128;
            t.gV[i] = -208 * d;
            t.rV[i] = 409 * d + 128;
        }
    }
    return t;
}

const Tables &tablesFor(CameraColorRange range)
{
    static const Tables full = makeTables(CameraColorRange::Full);
    static const Tables limited = makeTables(CameraColorRange::Limited);
    return range == CameraColorRange::Full ? full : limited;
}

inline uint8_t clampByte(int32_t value)
{
    return uint8_t(std::clamp(value >> 8, 0, 255));
}
} // namespace

void convertYuvRowToBgra(const uint8_t *y, int yStep, const uint8_t *u, const uint8_t *v, int chromaStep,
                         int chromaShift, uint8_t *bgra, int width, CameraColorRange range)
{
    const Tables &t = tablesFor(range);
    for (int x = 0; x < width; ++x) {
        const int c = (x >> chromaShift) * chromaStep;
        const int32_t luma = t.y[y[x * yStep]];
        const uint8_t cu = u[c];
        const uint8_t cv = v[c];
        bgra[0] = clampByte(luma + t.bU[cu]);
        bgra[1] = clampByte(luma + t.gU[cu] + t.gV[cv]);
        bgra[2] = clampByte(luma + t.rV[cv]);
        bgra[3] = 255;
        bgra += 4;
    }
}

void convertYuy2ToBgra(const uint8_t *src, int srcStride, uint8_t *dst, int dstStride, int width, int height,
                       CameraColorRange range)
{
    for (int row = 0; row < height; ++row) {
        const uint8_t *line = src + std::ptrdiff_t(row) * srcStride;
        convertYuvRowToBgra(line, 2, line + 1, line + 3, 4, 1, dst + std::ptrdiff_t(row) * dstStride, width, range);
    }
}

void convertNv12ToBgra(const uint8_t *luma, const uint8_t *chroma, int srcStride, uint8_t *dst, int dstStride,
                       int width, int height, CameraColorRange range)
{
    for (int row = 0; row < height; ++row) {
        const uint8_t *uv = chroma + std::ptrdiff_t(row / 2) * srcStride;
        convertYuvRowToBgra(luma + std::ptrdiff_t(row) * srcStride, 1, uv, uv + 1, 2, 1,
                            dst + std::ptrdiff_t(row) * dstStride, width, range);
    }
}
