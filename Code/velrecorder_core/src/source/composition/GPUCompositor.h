#pragma once

#include "CursorDrawParams.h"
#include "CursorImagePaths.h"
#include "gpu/GPUFrame.h"
#include "LayerDrawParams.h"
#include "SubtitleDrawParams.h"
#include "velrecorder_core_global.h"

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

struct AVFrame;

// The engine on which every preview and export frame is drawn. One thread uses a compositor at a
// time. Per output frame: beginFrame, the draws, endFrame. Draws place things in canvas units;
// a frame begun with a smaller output size is the same picture at fewer pixels. Owned results are the caller's;
// borrowed results stay with the compositor.
class VELRECORDER_CORE_EXPORT GPUCompositor
{
public:
    virtual ~GPUCompositor();

    virtual bool initialize(const QSize &canvasSize) = 0;
    virtual bool isInitialized() const = 0;
    virtual bool isDeviceLost() const = 0;
    virtual bool resize(const QSize &canvasSize) = 0;
    // `outputSize`: the pixels of the frame, at most the canvas (empty: the canvas).
    virtual void beginFrame(float r, float g, float b, float a, const QSize &outputSize = QSize()) = 0;
    virtual void drawLayer(const LayerDrawParams &params) = 0;
    virtual GPUFrame *cropFrame(GPUFrame *source, const QSize &sourceSize, const QRect &rect) = 0;
    virtual void drawCursor(const CursorDrawParams &params) = 0;
    virtual void drawClickEffect(const ClickEffectParams &params) = 0;
    virtual bool loadCursors(const CursorImagePaths &paths) = 0;
    virtual bool isCursorLoaded() const = 0;
    virtual void setCursorScale(float scale) = 0;
    virtual bool initSubtitle(const QString &fontPath) = 0;
    virtual void renderSubtitle(const SubtitleDrawParams &params) = 0;
    virtual bool isSubtitleInitialized() const = 0;
    virtual QSizeF measureSubtitleTextSize(const QString &text, const QString &fontFamily, float fontSize,
                                           bool bold, bool italic, float maxWidth) = 0;
    virtual void drawFrame(GPUFrame *frame) = 0;
    virtual GPUFrame *endFrame() = 0;
    virtual QSize canvasSize() const = 0;
    virtual bool isLowEndGpu() const = 0;
    virtual GLuint canvasTexture() const = 0;
    virtual GPUFramePtr createFrameFromHWFrame(const AVFrame *frame, int width, int height) = 0;
    // Refills a frame of createFrameFromHWFrame in place from a frame of the same format and
    // size; false when it cannot (the caller then creates a new frame).
    virtual bool updateFrameFromHWFrame(GPUFrame *frame, const AVFrame *av);
    virtual GPUFramePtr createFrameFromImage(const QImage &image) = 0;
    virtual bool updateFrameFromImage(GPUFrame *frame, const QImage &image) = 0;
    virtual bool frameToImage(GPUFrame *frame, QImage *out) = 0;
    // BGRA canvas to an NV12 frame of createNV12Frame, BT.709 limited range, on the GPU.
    virtual bool convertToNv12(GPUFrame *bgra, GPUFrame *nv12) = 0;
    // Makes the compositor's context current on the calling thread.
    virtual bool makeCurrent() = 0;
};
