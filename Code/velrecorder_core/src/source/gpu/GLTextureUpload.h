#pragma once

#include "gpu/GPUFrame.h"
#include "velrecorder_core_global.h"

#include <QImage>

#include <QtGui/qopengl.h>

struct AVFrame;
class QOpenGLExtraFunctions;

// Uploads of decoded pictures as textures, without converting pixels on the CPU: YUV stays YUV
// (luma and one interleaved chroma texture, planar 4:2:0 included) and the compositor's shader
// converts with the picture's own matrix and range. Every function needs a current context of
// the share group.

// A linear-filtered, edge-clamped 2D texture; `data` may be null.
GLuint makeGLTexture(QOpenGLExtraFunctions *f, GLenum internal, GLenum format, int w, int h,
                     const void *data = nullptr);

// An ARGB32 image (BGRA bytes) into `texture`, or into a new texture when it is 0; returns the
// texture.
VELRECORDER_CORE_EXPORT GLuint uploadArgb32Texture(QOpenGLExtraFunctions *f, const QImage &argb32,
                                                   GLuint texture = 0);

// Frame formats accepted: NV12, YUV420P, YUVJ420P, BGRA, BGR0. Null for others.
bool isUploadableFrameFormat(int avPixelFormat);

// New textures for the frame; width/height name the part shown.
GPUFramePtr uploadAvFrame(QOpenGLExtraFunctions *f, const AVFrame *av, int width, int height);
// Refills the textures of a frame made by uploadAvFrame from a frame of the same format and
// size; false (frame untouched) when they differ.
bool reuploadAvFrame(QOpenGLExtraFunctions *f, GPUFrame *frame, const AVFrame *av);

// The matrix and range a YUV frame asks for. An unspecified matrix means BT.709 for HD
// (height above 576) and BT.601 below; YUVJ formats and AVCOL_RANGE_JPEG are full range.
VELRECORDER_CORE_EXPORT void yuvColourOfFrame(const AVFrame *av, int32_t *matrix, bool *fullRange);

// Y'CbCr (normalised 0..1 samples) to R'G'B': rgb = m * ((yuv - offset) * scale), m row-major.
VELRECORDER_CORE_EXPORT void yuvToRgbCoefficients(int32_t matrix, bool fullRange, float m[9], float offset[3],
                                                  float scale[3]);
