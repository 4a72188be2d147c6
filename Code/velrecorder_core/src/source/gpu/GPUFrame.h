#pragma once

#include "velrecorder_core_global.h"

#include <QtGui/qopengl.h>

#include <cstdint>
#include <memory>

class QOpenGLContext;

// One picture on the GPU: an RGBA texture (BGRA semantics: read back as B, G, R, A bytes), or a
// YUV 4:2:0 picture held as an R8 luma texture plus a half-size RG8 chroma texture (NV12; decoded
// planar pictures are uploaded so too). YUV pictures carry their own matrix and range; the shader
// converts them. Row 0 of every texture is the top of the picture. The textures live in Qt's
// global share group, so any context of the group may sample them; framebuffers are per context
// and belong to `context`.
//
// Destroy a frame on a thread where a context of the share group is current (the compositor's
// thread); the frame then frees what it owns.
struct VELRECORDER_CORE_EXPORT GPUFrame
{
    GPUFrame() = default;
    ~GPUFrame();
    GPUFrame(const GPUFrame &) = delete;
    GPUFrame &operator=(const GPUFrame &) = delete;

    int32_t kind = 0;
    int32_t width = 0;          // picture size; may be smaller than the texture
    int32_t height = 0;
    int64_t timestampMs = -1;
    float presentationTimeMs = 0.0f;
    GLuint texture = 0;         // RGBA texture, or the Y plane (R8) when NV12
    GLuint uvTexture = 0;       // NV12 only: the UV plane (RG8)
    GLuint yFbo = 0;            // NV12 frames of createNV12Frame: render targets of both planes
    GLuint uvFbo = 0;
    int32_t textureWidth = 0;   // allocated size of `texture`
    int32_t textureHeight = 0;
    QOpenGLContext *context = nullptr; // the context the framebuffers were made in
    bool ownsTexture = false;
    bool isNV12 = false;        // any YUV picture (two or three planes)
    int32_t yuvMatrix = 0;      // YuvMatrix of a YUV picture
    bool yuvFullRange = false;  // full (JPEG) range instead of limited (TV) range

    enum YuvMatrix : int32_t { Bt709 = 0, Bt601 = 1, Bt2020 = 2 };

    void release();
};

using GPUFramePtr = std::unique_ptr<GPUFrame>;

// Wraps textures without taking them over (the caller keeps them alive).
VELRECORDER_CORE_EXPORT GPUFramePtr createFrameFromTexture(GLuint texture, int textureWidth, int textureHeight,
                                                           int width, int height);
VELRECORDER_CORE_EXPORT GPUFramePtr createFrameFromNV12Textures(GLuint yTexture, GLuint uvTexture,
                                                                int textureWidth, int textureHeight,
                                                                int width, int height);
// A new NV12 texture pair with render targets, owned by the frame. Needs a current context.
VELRECORDER_CORE_EXPORT GPUFramePtr createNV12Frame(int width, int height);
