#pragma once

#include "CameraFormat.h"
#include "velrecorder_core_global.h"

#include <cstdint>

// BT.601 YUV to BGRA in integers, for the range the source uses. Full range is the JPEG form
// (luma not offset); limited range expands luma 16..235 and chroma 16..240 to the full bytes.
//
// One row: luma at y[x * yStep]; chroma at u[(x >> chromaShift) * chromaStep] and likewise v,
// so one function serves planar, semi-planar (NV12) and packed (YUY2) rows. Writes width
// pixels B, G, R, 255.
VELRECORDER_CORE_EXPORT void convertYuvRowToBgra(const uint8_t *y, int yStep, const uint8_t *u, const uint8_t *v,
                                                 int chromaStep, int chromaShift, uint8_t *bgra, int width,
                                                 CameraColorRange range);

VELRECORDER_CORE_EXPORT void convertYuy2ToBgra(const uint8_t *src, int srcStride, uint8_t *dst, int dstStride,
                                               int width, int height, CameraColorRange range);
VELRECORDER_CORE_EXPORT void convertNv12ToBgra(const uint8_t *luma, const uint8_t *chroma, int srcStride, uint8_t *dst,
                                               int dstStride, int width, int height, CameraColorRange range);
