#pragma once

#include "gpu/GLCompositorPrograms.h"
#include "gpu/GLOffscreenContext.h"
#include "GPUCompositor.h"
#include "GLCursorImages.h"
#include "GLLayerPainter.h"
#include "GLPresentationRing.h"
#include "GLSubtitleOverlay.h"
#include "YuvResultHold.h"
#include "frames/GLPresentedTexture.h"

#include <QImage>

#include <atomic>
#include <memory>

class QOpenGLContext;
class QOpenGLExtraFunctions;

// The compositor on OpenGL 3.3 core: a context of Qt's global share group on an offscreen
// surface (made on the GUI thread), used by one thread at a time. Every public operation makes
// the context current on the calling thread.
//
// Finished canvases are handed out through a small ring of presentation textures, each with a
// fence: endFrame's result stays valid until its ring slot comes round again, and a texture that a
// reader still holds is never drawn into again.
class VELRECORDER_CORE_EXPORT GPUCompositorGL : public GPUCompositor
{
public:
    GPUCompositorGL();
    ~GPUCompositorGL() override;

    bool initialize(const QSize &canvasSize) override;
    bool isInitialized() const override { return m_initialized; }
    bool isDeviceLost() const override;
    bool resize(const QSize &canvasSize) override;
    void beginFrame(float r, float g, float b, float a, const QSize &outputSize = QSize()) override;
    void drawLayer(const LayerDrawParams &params) override;
    GPUFrame *cropFrame(GPUFrame *source, const QSize &sourceSize, const QRect &rect) override;
    void drawCursor(const CursorDrawParams &params) override;
    void drawClickEffect(const ClickEffectParams &params) override;
    bool loadCursors(const CursorImagePaths &paths) override;
    bool isCursorLoaded() const override { return m_cursors.isLoaded(); }
    void setCursorScale(float scale) override { m_cursorScale = scale; }
    bool initSubtitle(const QString &fontPath) override;
    void renderSubtitle(const SubtitleDrawParams &params) override;
    bool isSubtitleInitialized() const override { return m_subtitle.isInitialized(); }
    QSizeF measureSubtitleTextSize(const QString &text, const QString &fontFamily, float fontSize, bool bold,
                                   bool italic, float maxWidth) override;
    void drawFrame(GPUFrame *frame) override;
    GPUFrame *endFrame() override;
    QSize canvasSize() const override { return m_canvasSize; }
    bool isLowEndGpu() const override { return m_lowEndGpu; }
    GLuint canvasTexture() const override { return m_canvasTexture; }
    GPUFramePtr createFrameFromHWFrame(const AVFrame *frame, int width, int height) override;
    bool updateFrameFromHWFrame(GPUFrame *frame, const AVFrame *av) override;
    GPUFramePtr createFrameFromImage(const QImage &image) override;
    bool updateFrameFromImage(GPUFrame *frame, const QImage &image) override;
    bool frameToImage(GPUFrame *frame, QImage *out) override;

    bool convertToNv12(GPUFrame *bgra, GPUFrame *nv12) override;
    // Reads both planes of an NV12 frame through a pixel buffer; strides in bytes.
    bool readNv12Planes(GPUFrame *nv12, uint8_t *y, int yStride, uint8_t *uv, int uvStride);
    // The texture and fence behind the last endFrame result, for a GLFrameData.
    std::shared_ptr<const GLPresentedTexture> presentedTexture() const { return m_ring.lastPresented(); }
    // While allowed, a frame that comes out as exactly one YUV picture (opaque, covering the whole
    // frame unturned, uncropped, unzoomed, with nothing drawn over it) is handed out as that
    // picture's planes instead of being drawn: a reader that converts as it draws shows the same
    // pixels for one pass less. endFrame then returns the YUV frame.
    void setYuvResultAllowed(bool allowed) { m_yuvHold.setAllowed(allowed); }

    // Pictures read back to memory by any compositor of the process (stills, export frames).
    static int64_t readBacks() { return s_readBacks.load(); }

    bool makeCurrent() override;
    QOpenGLContext *context() const { return m_device.context(); }
    bool isSoftwareRenderer() const { return m_softwareRenderer; }

private:
    bool createDevice();
    // Starts drawing the frame begun last: binds its ring texture and clears it.
    void startDrawing();
    // Draws what a frame that might have stayed a YUV picture deferred, so drawing can go on.
    void drawDeferred();
    void drawLayerNow(const LayerDrawParams &params);
    GLLayerPainter painter() const;
    GPUFrame *presentYuvPicture(const GPUFrame &picture);
    void detectLowEndGpu(const QString &vendor, const QString &renderer);
    bool createRenderTargets();
    void releaseRenderTargets();
    void setupPipeline(GLuint fbo, int width, int height);
    bool readPixels(GLuint texture, GLenum format, int width, int height, int bytesPerPixel, uint8_t *dst,
                    int dstStride);

    GLOffscreenContext m_device;
    QOpenGLExtraFunctions *m_gl = nullptr;
    GLCompositorPrograms m_programs;
    bool m_initialized = false;
    bool m_deviceLost = false;
    bool m_lowEndGpu = false;
    bool m_softwareRenderer = false;
    QSize m_canvasSize;
    // The pixels of the frame being drawn: the canvas, or less between beginFrame and endFrame.
    QSize m_frameSize;
    // The frame begun last has full alpha everywhere so far.
    bool m_frameOpaque = false;
    // While it holds the frame begun last back, its clear colour waits too.
    YuvResultHold m_yuvHold;
    float m_clearColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    GLuint m_canvasTexture = 0;
    GLuint m_canvasFbo = 0;
    GPUFramePtr m_canvasFrame;
    GLuint m_rippleTexture = 0;
    QSize m_rippleSize;
    GLuint m_readFbo = 0;
    GLuint m_pbo = 0;
    GLuint m_linearSampler = 0;
    GLuint m_pointSampler = 0;
    GLPresentationRing m_ring;
    // The ring texture the frame begun last is drawn into, until endFrame.
    std::shared_ptr<GLPresentedTexture> m_drawingSlot;

    float m_cursorScale = 1.5f;
    GLCursorImages m_cursors;

    GLuint m_cropTexture = 0;
    GLuint m_cropFbo = 0;
    QSize m_cropSize;
    GPUFramePtr m_cropFrame;

    GLSubtitleOverlay m_subtitle;

    static std::atomic<int64_t> s_readBacks;
};
