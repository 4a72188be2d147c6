#pragma once

#include "velrecorder_core_global.h"

#include <QImage>

#include <cstdint>

struct AVFrame;
struct SwsContext;

// Decoded pictures as RGBA8888 images, converted on the CPU with libswscale.

// YUV to RGBA at the same size; YUVJ formats are read as full range.
VELRECORDER_CORE_EXPORT SwsContext *createRgbaScaler(int width, int height, int sourceFormat);
// A scaler from this frame to RGBA that uses the picture's own matrix and range (GPUFrame's
// matrix values), not the library's BT.601 default.
SwsContext *createFrameScaler(const AVFrame *frame, int32_t matrix, bool fullRange);
// The frame through the scaler into a new image of the frame's size; null when none can be made.
QImage scaleToImage(SwsContext *scaler, const AVFrame *frame);

// One frame converted with its own matrix and range, without a scaler kept for the next.
VELRECORDER_CORE_EXPORT QImage decodedFrameToImage(const AVFrame *frame);
