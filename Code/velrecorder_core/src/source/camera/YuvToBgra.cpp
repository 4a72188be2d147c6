#include "YuvToBgra.h"

#include <algorithm>

namespace {
// B = (Y' + bU·D + roundB) >> 8, G = (Y' − gU·D − gV·E + roundG) >> 8, R = (Y' + rV·E + roundR) >> 8
// with Y' = yMul·(Y − yOff), D = U − 128, E = V − 128.
struct Coefficients
{
    int yMul, yOff, bU, gU, gV, rV, roundB, roundG, roundR;
};

// Full range: 1.772, 0.344, 0.714 and 1.402 scaled by 256, luma as it is. G rounds its chroma
// term up, so that G = Y − ((88 U + 183 V − 34688) >> 8) holds exactly.
constexpr Coefficients kFull {256, 0, 454, 88, 183, 359, 0, 255, 0};
// Limited range: the same matrix with 255/219 for luma (from 16) and 255/224 for chroma.
constexpr Coefficients kLimited {298, 16, 516, 100, 208, 409, 128, 128, 128};

inline uint8_t clampByte(int value)
{
    return uint8_t(std::clamp(value >> 8, 0, 255));
}

inline void putPixel(int luma, int b, int g, int r, uint8_t *out)
{
    out[0] = clampByte(luma + b);
    out[1] = clampByte(luma + g);
    out[2] = clampByte(luma + r);
    out[3] = 255;
}

// Rows whose chroma is shared by pixel pairs, with the steps known at compile time so that the
// loop vectorises: planar (1, 1), NV12 (1, 2) and YUY2 (2, 4).
template <int YStep, int CStep>
void pairRow(const uint8_t *y, const uint8_t *u, const uint8_t *v, uint8_t *bgra, int pairs, const Coefficients k)
{
    for (int i = 0; i < pairs; ++i) {
        const int d = u[i * CStep] - 128;
        const int e = v[i * CStep] - 128;
        const int b = k.bU * d + k.roundB;
        const int g = k.roundG - k.gU * d - k.gV * e;
        const int r = k.rV * e + k.roundR;
        putPixel(k.yMul * (y[2 * i * YStep] - k.yOff), b, g, r, bgra + 8 * i);
        putPixel(k.yMul * (y[(2 * i + 1) * YStep] - k.yOff), b, g, r, bgra + 8 * i + 4);
    }
}
} // namespace

void convertYuvRowToBgra(const uint8_t *y, int yStep, const uint8_t *u, const uint8_t *v, int chromaStep,
                         int chromaShift, uint8_t *bgra, int width, CameraColorRange range)
{
    const Coefficients &k = range == CameraColorRange::Full ? kFull : kLimited;
    int x = 0;
    if (chromaShift == 1) {
        int pairs = width / 2;
        if (yStep == 1 && chromaStep == 1)
            pairRow<1, 1>(y, u, v, bgra, pairs, k);
        else if (yStep == 1 && chromaStep == 2)
            pairRow<1, 2>(y, u, v, bgra, pairs, k);
        else if (yStep == 2 && chromaStep == 4)
            pairRow<2, 4>(y, u, v, bgra, pairs, k);
        else
            pairs = 0;
        x = 2 * pairs;
    }
    for (; x < width; ++x) {
        const int c = (x >> chromaShift) * chromaStep;
        const int d = u[c] - 128;
        const int e = v[c] - 128;
        putPixel(k.yMul * (y[x * yStep] - k.yOff), k.bU * d + k.roundB, k.roundG - k.gU * d - k.gV * e,
                 k.rV * e + k.roundR, bgra + 4 * x);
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
