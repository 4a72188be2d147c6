#pragma once

#include "velrecorder_core_global.h"

#include <QSize>
#include <QtGui/qopengl.h>

#include <cstdint>

// A finished picture handed from a compositor to other threads: an RGBA texture of Qt's global
// share group, or a YUV 4:2:0 picture as two textures (luma R8, chroma RG8) that the reader
// converts as it draws, and the fence that signals when the GPU has written it. The compositor
// reuses a texture only when nobody else holds a reference to it.
struct VELRECORDER_CORE_EXPORT GLPresentedTexture
{
    GLPresentedTexture() = default;
    ~GLPresentedTexture();
    GLPresentedTexture(const GLPresentedTexture &) = delete;
    GLPresentedTexture &operator=(const GLPresentedTexture &) = delete;

    GLuint texture = 0;         // RGBA, or the luma plane when uvTexture is set
    GLuint uvTexture = 0;       // the chroma plane (half size) of a YUV picture
    int32_t yuvMatrix = 0;      // GPUFrame::YuvMatrix of a YUV picture
    bool yuvFullRange = false;
    GLsync fence = nullptr;
    QSize size;                 // of `texture`
    // Every pixel has full alpha: a reader may draw it without blending.
    bool opaque = false;

    // Makes the current context's later commands wait for the writer (a GPU-side wait). Needs a
    // current context of the share group.
    bool waitForGpu() const;
};
