/*
 * Draws canvas frames with OpenGL and hands them out as ring textures; it also crops, converts to
 * NV12, uploads and reads back pictures. beginFrame either starts holding layers in m_yuvHold or
 * binds a ring texture to the canvas framebuffer, and endFrame presents a held YUV picture as a
 * plain copy or else the drawn texture. Cursor, click, subtitle, crop, conversion and readback
 * calls first run drawDeferred, so held layers land beneath what follows. Draws share the
 * framebuffer, blend, sampler and quad state of setupPipeline, so a step that changes it has to
 * put it back.
 */
#include "GPUCompositorGL.h"

#include "gpu/GLTextureUpload.h"

#include <QCoreApplication>
#include <QDebug>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QThread>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <cstring>

// Counts readPixels calls over all compositors, atomically since they may run on different
// threads. Reading both planes of an NV12 frame adds two.
std::atomic<int64_t> GPUCompositorGL::s_readBacks { 0 };

GPUCompositorGL::GPUCompositorGL() = default;

// GL objects can be deleted only while their context is current, so the deletions are skipped when
// there is no device or it cannot be made current. Frames, ring and cursors are let go before
// doneCurrent for the same reason.
GPUCompositorGL::~GPUCompositorGL()
{
    if (m_device.isCreated() && makeCurrent()) {
        m_gl->glFinish();
        m_subtitle.release(m_gl);
        m_drawingSlot.reset();
        m_ring.clear();
        m_canvasFrame.reset();
        m_cursors.release(m_gl);
        m_cropFrame.reset();
        releaseRenderTargets();
        if (m_cropTexture)
            m_gl->glDeleteTextures(1, &m_cropTexture);
        if (m_cropFbo)
            m_gl->glDeleteFramebuffers(1, &m_cropFbo);
        if (m_readFbo)
            m_gl->glDeleteFramebuffers(1, &m_readFbo);
        if (m_pbo)
            m_gl->glDeleteBuffers(1, &m_pbo);
        if (m_linearSampler)
            m_gl->glDeleteSamplers(1, &m_linearSampler);
        if (m_pointSampler)
            m_gl->glDeleteSamplers(1, &m_pointSampler);
        m_programs.destroy(m_gl);
        m_device.doneCurrent();
    }
    m_initialized = false;
}

bool GPUCompositorGL::makeCurrent()
{
    return m_device.makeCurrent();
}

bool GPUCompositorGL::createDevice()
{
    if (!m_device.create(QStringLiteral("[GL]")))
        return false;
    m_gl = m_device.functions();
    m_softwareRenderer = m_device.isSoftwareRenderer();
    if (m_softwareRenderer)
        qWarning() << "[GL] 使用 llvmpipe 软件渲染器，性能可能较低";
    detectLowEndGpu(m_device.vendor(), m_device.renderer());
    const QSurfaceFormat got = m_device.context()->format();
    qDebug().noquote() << "[GL] 设备已创建 OpenGL:" << QStringLiteral("%1.%2").arg(got.majorVersion()).arg(got.minorVersion())
                       << m_device.renderer() << (m_lowEndGpu ? " [low-end GPU]" : "");
    return true;
}

// The match is by substring and ignores case, so "HD Graphics" also catches a renderer named "UHD
// Graphics 630", which "UHD 6" alone would miss.
void GPUCompositorGL::detectLowEndGpu(const QString &vendor, const QString &renderer)
{
    m_lowEndGpu = false;
    if (!vendor.contains(QLatin1String("Intel"), Qt::CaseInsensitive))
        return;
    for (const char *model : {"UHD 6", "UHD 7", "HD Graphics"}) {
        if (renderer.contains(QLatin1String(model), Qt::CaseInsensitive)) {
            m_lowEndGpu = true;
            qInfo().noquote() << "[GL] 低端 GPU:" << renderer.trimmed();
            return;
        }
    }
}

// Once createRenderTargets has recorded a loss the answer stays true; until then the context is
// asked on each call. Without a context the answer is false, so a compositor that was never
// initialized does not count as lost.
bool GPUCompositorGL::isDeviceLost() const
{
    return m_deviceLost || (m_device.context() && !m_device.context()->isValid());
}

// After a success, further calls return true at once and ignore the size; resize() is the way to a
// new canvas. An attempt after a failure reuses the device and samplers that already exist.
bool GPUCompositorGL::initialize(const QSize &canvasSize)
{
    if (m_initialized)
        return true;
    m_canvasSize = canvasSize;
    m_frameSize = canvasSize;
    if (!m_device.isCreated() && !createDevice()) {
        qWarning() << "[GL] 创建设备失败";
        return false;
    }
    if (!makeCurrent())
        return false;
    if (!m_programs.createCompositorPrograms(m_gl)) {
        qWarning() << "[GL] 创建 shader 失败";
        return false;
    }
    if (!m_programs.createNv12Programs()) {
        qWarning() << "[GL] BGRA->NV12 shader 失败";
        return false;
    }
    if (!createRenderTargets()) {
        qWarning() << "[GL] 创建渲染目标失败";
        return false;
    }
    if (!m_linearSampler) {
        m_gl->glGenSamplers(1, &m_linearSampler);
        m_gl->glGenSamplers(1, &m_pointSampler);
        // A bound sampler overrides the filter and wrap settings of the texture itself, so the
        // same texture can be read smoothly when scaled and exactly in convertToNv12. Clamping
        // keeps linear filtering at one edge from mixing in pixels of the opposite edge.
        for (GLuint s : {m_linearSampler, m_pointSampler}) {
            const GLint filter = s == m_linearSampler ? GL_LINEAR : GL_NEAREST;
            m_gl->glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, filter);
            m_gl->glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, filter);
            m_gl->glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            m_gl->glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        m_gl->glGenFramebuffers(1, &m_readFbo);
        m_gl->glGenBuffers(1, &m_pbo);
    }
    if (m_gl->glGetError() != GL_NO_ERROR) {
        qWarning() << "[GL] 创建采样器失败";
        return false;
    }
    const QSurfaceFormat format = m_device.context()->format();
    // glCopyImageSubData, which the ring uses to copy YUV planes, is core from OpenGL 4.3 and
    // otherwise comes with this extension. A 3.3 context without the extension therefore reports
    // that it cannot copy.
    m_yuvHold.setCanCopyImages(format.version() >= qMakePair(4, 3)
                               || m_device.context()->hasExtension(QByteArrayLiteral("GL_ARB_copy_image")));
    m_initialized = true;
    qDebug() << "[GL] 合成器已初始化" << m_canvasSize;
    return true;
}

// Makes the canvas framebuffer, the frame that refers to its texture and the ripple snapshot, all
// at canvas size. A failure can leave some of them in the members for releaseRenderTargets to
// delete. Old targets are not released here, so a rebuild has to release them first.
bool GPUCompositorGL::createRenderTargets()
{
    const int w = m_canvasSize.width();
    const int h = m_canvasSize.height();
    if (w <= 0 || h <= 0)
        return false;
    m_canvasTexture = makeGLTexture(m_gl, GL_RGBA8, GL_RGBA, w, h);
    m_gl->glGenFramebuffers(1, &m_canvasFbo);
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, m_canvasFbo);
    m_gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_canvasTexture, 0);
    const GLenum status = m_gl->glCheckFramebufferStatus(GL_FRAMEBUFFER);
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // Clearing m_initialized makes the drawing methods return early from now on, while
        // m_deviceLost keeps the reason for isDeviceLost.
        if (isDeviceLost()) {
            m_initialized = false;
            m_deviceLost = true;
        }
        return false;
    }
    m_canvasFrame = createFrameFromTexture(m_canvasTexture, w, h, w, h);
    m_rippleTexture = makeGLTexture(m_gl, GL_RGBA8, GL_RGBA, w, h);
    m_rippleSize = m_canvasSize;
    if (!m_canvasFrame || !m_rippleTexture || m_gl->glGetError() != GL_NO_ERROR) {
        qWarning() << "[GL] Ripple 快照纹理创建失败";
        return false;
    }
    return true;
}

// The canvas frame refers to the texture without owning it, so it goes first. Zeroed names make a
// second call do nothing, and a zero m_canvasFbo makes beginFrame and endFrame return early.
void GPUCompositorGL::releaseRenderTargets()
{
    m_canvasFrame.reset();
    if (m_canvasFbo)
        m_gl->glDeleteFramebuffers(1, &m_canvasFbo);
    if (m_canvasTexture)
        m_gl->glDeleteTextures(1, &m_canvasTexture);
    if (m_rippleTexture)
        m_gl->glDeleteTextures(1, &m_rippleTexture);
    m_canvasFbo = m_canvasTexture = m_rippleTexture = 0;
}

// Held layers are drawn before anything changes, since they belong to the old canvas and frame
// size. If the new targets cannot be made, the partial ones are deleted, the old size is put back
// and the result is false.
bool GPUCompositorGL::resize(const QSize &canvasSize)
{
    if (!m_initialized) {
        qWarning() << "[GL] resize: 未初始化";
        return false;
    }
    if (canvasSize == m_canvasSize)
        return true;
    if (!makeCurrent())
        return false;
    drawDeferred();
    qDebug() << "[GL] resize" << m_canvasSize << "->" << canvasSize;
    const QSize old = m_canvasSize;
    // Presentation slots keep their old size until they come round again, so frames handed
    // out before the resize stay readable.
    releaseRenderTargets();
    m_canvasSize = canvasSize;
    m_frameSize = canvasSize;
    if (!createRenderTargets()) {
        qWarning() << "[GL] resize 重建渲染目标失败";
        releaseRenderTargets();
        m_canvasSize = old;
        m_frameSize = old;
        createRenderTargets();
        return false;
    }
    // release() also clears the overlay's initialized flag, so renderSubtitle draws nothing after
    // a resize until initSubtitle has been called again.
    if (m_subtitle.isInitialized())
        m_subtitle.release(m_gl);
    qDebug() << "[GL] resize 完成" << m_canvasSize;
    return true;
}

void GPUCompositorGL::setupPipeline(GLuint fbo, int width, int height)
{
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    m_gl->glViewport(0, 0, width, height);
    m_gl->glDisable(GL_DEPTH_TEST);
    m_gl->glDisable(GL_CULL_FACE);
    // glClear obeys the scissor box, so a test left on would clear only part of the target.
    m_gl->glDisable(GL_SCISSOR_TEST);
    m_gl->glEnable(GL_BLEND);
    m_gl->glBlendEquation(GL_FUNC_ADD);
    // Alpha uses a source factor of one so that it accumulates: half-transparent over opaque gives
    // 0.5 + 1.0 * 0.5 = 1.0. With source alpha as the factor it would be 0.25 + 0.5 = 0.75, and an
    // opaque frame would turn translucent.
    m_gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    m_gl->glBindSampler(0, m_linearSampler);
    m_gl->glBindSampler(1, m_linearSampler);
    m_programs.bindQuad(m_gl);
}

// An output size that is empty or exceeds the canvas on either axis is replaced by the canvas
// size: on a 1920x1080 canvas, 1280x720 is kept but 2560x720 becomes 1920x1080. The clear colour
// is stored because startDrawing may run much later, from drawDeferred.
void GPUCompositorGL::beginFrame(float r, float g, float b, float a, const QSize &outputSize)
{
    if (!m_initialized || !m_canvasFbo || !makeCurrent())
        return;
    // Geometry stays in canvas units; only the pixels drawn follow the output size, so a smaller
    // frame is the same picture scaled.
    m_frameSize = outputSize.isEmpty() || outputSize.width() > m_canvasSize.width()
            || outputSize.height() > m_canvasSize.height()
        ? m_canvasSize
        : outputSize;
    m_clearColour[0] = r;
    m_clearColour[1] = g;
    m_clearColour[2] = b;
    m_clearColour[3] = a;
    // Nothing drawn later lowers alpha: every draw blends alpha with (1, 1 - source alpha).
    m_frameOpaque = a >= 1.0f;
    // While layers are held no ring texture is taken; the first call that needs real pixels starts
    // the drawing.
    if (!m_yuvHold.begin())
        startDrawing();
}

void GPUCompositorGL::startDrawing()
{
    // The frame is drawn straight into the ring texture it is handed out in: copying a finished
    // canvas costs a whole pass more, which a software renderer feels at every frame.
    GLPresentationRing::Slot &slot = m_ring.next();
    m_ring.fitRgba(m_gl, slot, m_frameSize);
    // This extra reference makes next() see the slot as taken while the frame is being drawn, and
    // endFrame finds the slot again through it. A Slot reference could not be kept instead, as a
    // growing ring may move its slots.
    m_drawingSlot = slot.texture;
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, m_canvasFbo);
    m_gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, slot.texture->texture, 0);
    setupPipeline(m_canvasFbo, m_frameSize.width(), m_frameSize.height());
    m_gl->glClearColor(m_clearColour[0], m_clearColour[1], m_clearColour[2], m_clearColour[3]);
    m_gl->glClear(GL_COLOR_BUFFER_BIT);
}

// Turns held layers into real draws. startDrawing has to come first, because it binds and clears
// the target the layers are painted on. With nothing held it returns at once, so callers need no
// check of their own.
void GPUCompositorGL::drawDeferred()
{
    if (!m_yuvHold.isHolding())
        return;
    const std::vector<LayerDrawParams> layers = m_yuvHold.release();
    startDrawing();
    for (const LayerDrawParams &p : layers)
        drawLayerNow(p);
}

// A new painter for each use picks up the current m_frameSize, which beginFrame, endFrame and
// resize change.
GLLayerPainter GPUCompositorGL::painter() const
{
    return GLLayerPainter(m_gl, m_programs, m_canvasSize, m_frameSize);
}

// A held layer carries only a pointer to its frame, so that frame has to stay alive until a later
// call draws it or endFrame takes it.
void GPUCompositorGL::drawLayer(const LayerDrawParams &p)
{
    if (!m_initialized || !p.frame || !p.visible || !p.frame->texture || !makeCurrent())
        return;
    if (m_yuvHold.isHolding()) {
        m_yuvHold.hold(p);
        return;
    }
    drawLayerNow(p);
}

// The flag is only ever raised here: a layer that does not cover the frame leaves the value that
// beginFrame took from the clear colour.
void GPUCompositorGL::drawLayerNow(const LayerDrawParams &p)
{
    if (painter().drawLayer(p))
        m_frameOpaque = true;
}

// Width and height are canvas fractions, so the frame is stretched over the whole canvas. Going
// through drawLayer means it can be held like other layers.
void GPUCompositorGL::drawFrame(GPUFrame *frame)
{
    if (!m_initialized || !frame)
        return;
    LayerDrawParams p;
    p.frame = frame;
    p.width = 1.0;
    p.height = 1.0;
    p.zIndex = -1000;
    drawLayer(p);
}

// Copies the planes into a ring slot without drawing anything. A YUV picture has no alpha, hence
// the opaque flag. The per-frame state is reset here because endFrame returns right after this
// call, before its own resets.
GPUFrame *GPUCompositorGL::presentYuvPicture(const GPUFrame &picture)
{
    m_drawingSlot.reset();
    m_frameSize = m_canvasSize;
    m_frameOpaque = false;
    return m_ring.present(m_gl, m_ring.copyYuvPicture(m_gl, picture), true);
}

GPUFrame *GPUCompositorGL::endFrame()
{
    if (!m_initialized || !m_canvasFbo || !makeCurrent())
        return nullptr;
    if (const GPUFrame *picture = m_yuvHold.takeWholePicture())
        return presentYuvPicture(*picture);
    drawDeferred();
    // find() compares sizes too, so it must run before m_frameSize returns to the canvas size. It
    // gives null without a beginFrame, and also for a frame begun before a resize whose texture
    // size differs from the new canvas.
    GLPresentationRing::Slot *drawn = m_ring.find(m_drawingSlot, m_frameSize);
    m_drawingSlot.reset();
    m_frameSize = m_canvasSize;
    const bool opaque = drawn && m_frameOpaque;
    m_frameOpaque = false;
    // next() is called only when there is no drawn slot: it can grow the ring's vector, which
    // would leave `drawn` dangling.
    GLPresentationRing::Slot &slot = drawn ? *drawn : m_ring.next();
    if (drawn) {
        // Later draws outside a frame must not reach the picture handed out now.
        m_gl->glBindFramebuffer(GL_FRAMEBUFFER, m_canvasFbo);
        m_gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_canvasTexture, 0);
        m_gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
        // Drawn without beginFrame: the canvas texture holds the picture.
        m_ring.fitRgba(m_gl, slot, m_canvasSize);
        m_gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_canvasFbo);
        m_gl->glBindTexture(GL_TEXTURE_2D, slot.texture->texture);
        m_gl->glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, m_canvasSize.width(), m_canvasSize.height());
        m_gl->glBindTexture(GL_TEXTURE_2D, 0);
        m_gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    return m_ring.present(m_gl, slot, opaque);
}

// Fills the two planes in two passes over the same quad: luma at full size, then chroma at half
// size rounded up, so 1921x1081 gives 961x541. Both viewports follow the source frame, so the NV12
// frame has to be made for the same size.
bool GPUCompositorGL::convertToNv12(GPUFrame *bgra, GPUFrame *nv12)
{
    if (!m_initialized || !bgra || !nv12 || !makeCurrent())
        return false;
    drawDeferred();
    if (!bgra->texture) {
        qWarning() << "[GL] BGRA 帧无纹理";
        return false;
    }
    if (!nv12->yFbo || !nv12->uvFbo) {
        qWarning() << "[GL] NV12 帧无渲染目标";
        return false;
    }
    const int W = bgra->width;
    const int H = bgra->height;
    setupPipeline(nv12->yFbo, W, H);
    // The shaders write plane values rather than colours with alpha, so blending would corrupt
    // them. Blending and the linear sampler are put back at the end for later draws.
    m_gl->glDisable(GL_BLEND);
    m_gl->glBindSampler(0, m_pointSampler);
    TransformCB cb = GLLayerPainter::baseTransform();
    GLLayerPainter::quadTransform(cb.transform, 0, 0, 1, 1, 0, m_canvasSize);
    m_programs.upload(m_gl, TransformBinding, &cb, sizeof(cb));
    m_gl->glActiveTexture(GL_TEXTURE0);
    m_gl->glBindTexture(GL_TEXTURE_2D, bgra->texture);
    m_programs.bgraToY->bind();
    m_gl->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);

    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, nv12->uvFbo);
    m_gl->glViewport(0, 0, (W + 1) / 2, (H + 1) / 2);
    // Gives the chroma shader the size of one source pixel in texture coordinates, as it draws at
    // half the source's resolution.
    UVConvertCB uv{{1.0f / W, 1.0f / H}, {0.0f, 0.0f}};
    m_programs.upload(m_gl, UVConvertBinding, &uv, sizeof(uv));
    m_programs.bgraToUV->bind();
    m_gl->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);

    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_gl->glBindSampler(0, m_linearSampler);
    m_gl->glEnable(GL_BLEND);
    m_gl->glFlush();
    return true;
}

// Copies a texture into `dst` by way of a pixel buffer. Mapping the buffer right after the read
// waits for the GPU, so the call blocks until the pixels are there. It returns false when the
// mapping fails, with `dst` untouched.
bool GPUCompositorGL::readPixels(GLuint texture, GLenum format, int width, int height, int bytesPerPixel,
                                 uint8_t *dst, int dstStride)
{
    const int rowBytes = width * bytesPerPixel;
    const int size = rowBytes * height;
    ++s_readBacks;
    m_gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    m_gl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // By default rows are padded to four bytes: a one-byte plane 1366 wide would take 1368 per
    // row, more than rowBytes allows for in the buffer size and in the copy.
    m_gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    m_gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, m_pbo);
    m_gl->glBufferData(GL_PIXEL_PACK_BUFFER, size, nullptr, GL_STREAM_READ);
    m_gl->glReadPixels(0, 0, width, height, format, GL_UNSIGNED_BYTE, nullptr);
    const auto *src = static_cast<const uint8_t *>(m_gl->glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, size, GL_MAP_READ_BIT));
    bool ok = src != nullptr;
    if (ok) {
        // Source rows are tightly packed while target rows may be padded, so each is copied on its
        // own. The smaller of the two lengths keeps a row from running into the next one.
        for (int row = 0; row < height; ++row)
            std::memcpy(dst + size_t(row) * dstStride, src + size_t(row) * rowBytes, size_t(std::min(rowBytes, dstStride)));
        m_gl->glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    m_gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    m_gl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    m_gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return ok;
}

// Reads the whole texture, whose size can differ from the frame's picture size. `out` is assigned
// only after a successful read, so a failure leaves the caller's image as it was. NV12 frames are
// refused because they have no single colour texture.
bool GPUCompositorGL::frameToImage(GPUFrame *frame, QImage *out)
{
    if (!m_initialized || !frame || !frame->texture || frame->isNV12 || !out || !makeCurrent())
        return false;
    drawDeferred();
    QImage image(frame->textureWidth, frame->textureHeight, QImage::Format_ARGB32);
    if (!readPixels(frame->texture, GL_BGRA, image.width(), image.height(), 4, image.bits(),
                    int(image.bytesPerLine())))
        return false;
    *out = image;
    return true;
}

// The chroma plane holds two bytes per sample at half size rounded up: for a width of 1921 a row
// is 961 * 2 = 1922 bytes, which uvStride has to allow for. A failed luma read skips the chroma
// read.
bool GPUCompositorGL::readNv12Planes(GPUFrame *nv12, uint8_t *y, int yStride, uint8_t *uv, int uvStride)
{
    if (!m_initialized || !nv12 || !nv12->isNV12 || !y || !uv || !makeCurrent())
        return false;
    drawDeferred();
    const int w = nv12->width;
    const int h = nv12->height;
    return readPixels(nv12->texture, GL_RED, w, h, 1, y, yStride)
        && readPixels(nv12->uvTexture, GL_RG, (w + 1) / 2, (h + 1) / 2, 2, uv, uvStride);
}

GPUFramePtr GPUCompositorGL::createFrameFromImage(const QImage &image)
{
    if (image.isNull() || !m_initialized || !makeCurrent())
        return nullptr;
    const QImage argb = image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
    const GLuint tex = uploadArgb32Texture(m_gl, argb);
    if (!tex || m_gl->glGetError() != GL_NO_ERROR) {
        qWarning() << "[GL] createFrameFromImage 纹理创建失败";
        if (tex)
            m_gl->glDeleteTextures(1, &tex);
        return nullptr;
    }
    GPUFramePtr frame = createFrameFromTexture(tex, argb.width(), argb.height(), argb.width(), argb.height());
    // Marks the texture as the frame's own, unlike the canvas and crop frames, whose textures this
    // class deletes itself.
    frame->ownsTexture = true;
    return frame;
}

// Writes into the existing texture, so the image must match the frame's width and height exactly;
// other sizes are refused rather than scaled.
bool GPUCompositorGL::updateFrameFromImage(GPUFrame *frame, const QImage &image)
{
    if (!frame || image.isNull() || !m_initialized || !frame->texture || frame->isNV12 || !makeCurrent())
        return false;
    if (image.width() != frame->width || image.height() != frame->height) {
        qWarning() << "[GL] updateFrameFromImage 尺寸不匹配 frame:" << frame->width << "x" << frame->height
                   << "image:" << image.width() << "x" << image.height();
        return false;
    }
    uploadArgb32Texture(m_gl, image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32),
                  frame->texture);
    return true;
}

GPUFramePtr GPUCompositorGL::createFrameFromHWFrame(const AVFrame *av, int width, int height)
{
    if (!av || !m_initialized || !makeCurrent())
        return nullptr;
    if (!isUploadableFrameFormat(av->format)) {
        qWarning() << "[GL] 帧格式不符:" << av->format;
        return nullptr;
    }
    GPUFramePtr frame = uploadAvFrame(m_gl, av, width, height);
    if (!frame)
        qWarning() << "[GL] 创建帧纹理失败";
    return frame;
}

bool GPUCompositorGL::updateFrameFromHWFrame(GPUFrame *frame, const AVFrame *av)
{
    if (!frame || !av || !m_initialized || !makeCurrent())
        return false;
    return reuploadAvFrame(m_gl, frame, av);
}

// Needs only a created device, not a completed initialize().
bool GPUCompositorGL::loadCursors(const CursorImagePaths &paths)
{
    if (!m_device.isCreated() || !makeCurrent())
        return false;
    return m_cursors.load(m_gl, paths);
}

void GPUCompositorGL::drawCursor(const CursorDrawParams &p)
{
    if (!m_initialized || !p.visible || !m_cursors.isLoaded() || !makeCurrent())
        return;
    drawDeferred();
    const GLCursorImages::Image *image = m_cursors.find(m_gl, p.cursorType);
    if (!image)
        return;
    const QSize imageSize = image->size;
    const double aspect = (imageSize.isValid() && imageSize.height() > 0)
        ? double(imageSize.width()) / imageSize.height() : 1.0;
    // The height is in canvas pixels: size 1 at cursor scale 1 gives 1 * 20 * 1 * 1.2 = 24, which
    // on a 1080-high canvas is a fraction of about 0.022. The width follows from the image's
    // aspect ratio, so the cursor is not distorted.
    const double hp = p.size * 20.0 * m_cursorScale * 1.2;
    const double h = hp / m_canvasSize.height();
    const double w = aspect * hp / m_canvasSize.width();
    const QPointF f = m_cursors.hotSpot(p.cursorType);

    // The hot spot is a fraction of the image, so subtracting that share of the size puts the hot
    // spot, not the corner, at (x, y).
    TransformCB cb = GLLayerPainter::rectTransform(p.x - w * f.x(), p.y - h * f.y(), w, h);
    cb.zoomCenter[0] = cb.zoomCenter[1] = 0.5f;
    cb.zoomFactor = 1.0f;
    m_programs.upload(m_gl, TransformBinding, &cb, sizeof(cb));
    m_programs.cursor->bind();
    m_gl->glActiveTexture(GL_TEXTURE0);
    m_gl->glBindTexture(GL_TEXTURE_2D, image->texture);
    // The frame's linear sampler would hide the cursor texture's smaller levels.
    m_gl->glBindSampler(0, 0);
    m_gl->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    m_gl->glBindSampler(0, m_linearSampler);
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
}

// Progress runs from 0 to 1, and values outside that range draw nothing. The ripple redraws the
// whole frame from a snapshot, while other effect types blend a small square around the click.
void GPUCompositorGL::drawClickEffect(const ClickEffectParams &p)
{
    if (!m_initialized || p.effectType <= 0 || p.progress < 0.0f || p.progress > 1.0f || !makeCurrent())
        return;
    drawDeferred();
    const int W = m_frameSize.width();
    const int H = m_frameSize.height();

    if (p.effectType == int32_t(ClickEffectType::Ripple)) {
        if (!m_rippleTexture || !m_programs.ripple)
            return;
        // The snapshot has the size of the frame being drawn.
        if (m_rippleSize != m_frameSize) {
            m_gl->glDeleteTextures(1, &m_rippleTexture);
            m_rippleTexture = makeGLTexture(m_gl, GL_RGBA8, GL_RGBA, W, H);
            m_rippleSize = m_frameSize;
        }
        // A texture must not be sampled while it is being drawn to, so the pixels drawn so far are
        // copied out first. Only the read binding is changed and reset, which leaves the draw
        // framebuffer in place for the quad.
        m_gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_canvasFbo);
        m_gl->glBindTexture(GL_TEXTURE_2D, m_rippleTexture);
        m_gl->glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, W, H);
        m_gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        TransformCB cb = GLLayerPainter::rectTransform(0, 0, 1, 1);
        m_programs.upload(m_gl, TransformBinding, &cb, sizeof(cb));
        RippleCB ripple{{p.x, p.y}, p.progress, H >= 1 ? float(W) / H : 1.0f};
        m_programs.upload(m_gl, RippleBinding, &ripple, sizeof(ripple));
        m_programs.ripple->bind();
        m_gl->glActiveTexture(GL_TEXTURE0);
        m_gl->glBindSampler(0, m_linearSampler);
        // The canvas is replaced by the refracted snapshot.
        m_gl->glDisable(GL_BLEND);
        m_gl->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        m_gl->glEnable(GL_BLEND);
        m_gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        m_gl->glBindTexture(GL_TEXTURE_2D, 0);
        return;
    }

    // The half-width is corrected by the aspect ratio so the effect is square in pixels: at
    // 1920x1080 it is 0.07 * 1080 / 1920 = 0.039375, or 75.6 pixels, equal to the half-height of
    // 0.07 * 1080.
    const double e = H >= 1 ? 0.07 * H / W : 0.07;
    TransformCB cb = GLLayerPainter::rectTransform(p.x - e, p.y - 0.07, 2 * e, 0.14);
    m_programs.upload(m_gl, TransformBinding, &cb, sizeof(cb));
    ClickEffectCB click{p.progress, float(p.effectType), {0.0f, 0.0f}};
    m_programs.upload(m_gl, ClickEffectBinding, &click, sizeof(click));
    m_programs.clickEffect->bind();
    m_gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    m_gl->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
}

// Draws the part `rect` of the source into a texture of the rectangle's size. The compositor keeps
// the returned frame, and the next crop overwrites it or, for another size, replaces it, so use it
// before cropping again.
GPUFrame *GPUCompositorGL::cropFrame(GPUFrame *source, const QSize &sourceSize, const QRect &rect)
{
    if (!m_initialized || !source || !source->texture || rect.isEmpty() || sourceSize.isEmpty() || !makeCurrent())
        return nullptr;
    drawDeferred();
    // The target follows the rectangle's size; a fixed first-call size would stretch later crops.
    if (!m_cropFrame || m_cropSize != rect.size()) {
        m_cropFrame.reset();
        if (m_cropTexture)
            m_gl->glDeleteTextures(1, &m_cropTexture);
        if (!m_cropFbo)
            m_gl->glGenFramebuffers(1, &m_cropFbo);
        m_gl->glGenTextures(1, &m_cropTexture);
        m_gl->glBindTexture(GL_TEXTURE_2D, m_cropTexture);
        m_gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rect.width(), rect.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                           nullptr);
        m_gl->glBindTexture(GL_TEXTURE_2D, 0);
        m_gl->glBindFramebuffer(GL_FRAMEBUFFER, m_cropFbo);
        m_gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_cropTexture, 0);
        const bool complete = m_gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        m_gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            qCritical() << "[GL] 裁剪渲染目标创建失败";
            m_gl->glDeleteTextures(1, &m_cropTexture);
            m_cropTexture = 0;
            m_cropSize = QSize();
            return nullptr;
        }
        m_cropSize = rect.size();
        m_cropFrame = createFrameFromTexture(m_cropTexture, rect.width(), rect.height(), rect.width(), rect.height());
        qInfo() << "[GL] 裁剪资源创建成功" << rect.width() << "x" << rect.height();
    }
    setupPipeline(m_cropFbo, rect.width(), rect.height());
    m_gl->glClearColor(0, 0, 0, 0);
    m_gl->glClear(GL_COLOR_BUFFER_BIT);
    TransformCB cb = GLLayerPainter::rectTransform(0, 0, 1, 1);
    cb.zoomCenter[0] = cb.zoomCenter[1] = 0.5f;
    cb.zoomFactor = 1.0f;
    cb.cornerRectRatio = 1.0f;
    // The region is given as fractions of sourceSize: the rectangle (480, 270, 960, 540) of a
    // 1920x1080 source becomes (0.25, 0.25, 0.5, 0.5).
    cb.sourceRegion[0] = float(rect.x()) / sourceSize.width();
    cb.sourceRegion[1] = float(rect.y()) / sourceSize.height();
    cb.sourceRegion[2] = float(rect.width()) / sourceSize.width();
    cb.sourceRegion[3] = float(rect.height()) / sourceSize.height();
    // A temporary frame borrows the source's textures but states sourceSize as its dimensions,
    // leaving the caller's frame unchanged.
    GPUFrame sized;
    sized.texture = source->texture;
    sized.uvTexture = source->uvTexture;
    sized.isNV12 = source->isNV12;
    sized.width = sourceSize.width();
    sized.height = sourceSize.height();
    painter().drawQuad(&sized, cb);
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_gl->glFlush();
    return m_cropFrame.get();
}

// Once the overlay is initialized, further calls return true and ignore their font path.
bool GPUCompositorGL::initSubtitle(const QString &fontPath)
{
    if (m_subtitle.isInitialized())
        return true;
    if (!m_initialized || !makeCurrent()) {
        qWarning() << "[GL] 需先初始化合成器再初始化字幕";
        return false;
    }
    m_subtitle.initialize(fontPath);
    return true;
}

// The text is laid out in canvas pixels and placed by canvas fractions, so it scales along with a
// smaller output frame.
void GPUCompositorGL::renderSubtitle(const SubtitleDrawParams &params)
{
    if (!m_subtitle.isInitialized() || params.text.isEmpty() || !makeCurrent())
        return;
    drawDeferred();
    QRect region;
    if (!m_subtitle.upload(m_gl, params, m_canvasSize, &region))
        return;
    const QSize need = region.size();
    const QSize textureSize = m_subtitle.textureSize();
    // Binds the canvas framebuffer again, so the subtitle lands there whatever an earlier call
    // left bound.
    setupPipeline(m_canvasFbo, m_frameSize.width(), m_frameSize.height());
    // This blend takes the colours as already multiplied by alpha; a source-alpha factor would
    // multiply them twice and darken soft edges. The usual blend is restored after the draw.
    m_gl->glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const double W = m_canvasSize.width();
    const double H = m_canvasSize.height();
    TransformCB cb =
        GLLayerPainter::rectTransform(region.x() / W, region.y() / H, region.width() / W, region.height() / H);
    cb.zoomCenter[0] = cb.zoomCenter[1] = 0.5f;
    cb.zoomFactor = 1.0f;
    cb.cornerRectRatio = 1.0f;
    // The texture may be larger than this subtitle, so only its top-left part is sampled: 800x100
    // in a 1000x200 texture gives 0.8 and 0.5.
    cb.sourceRegion[2] = float(need.width()) / textureSize.width();
    cb.sourceRegion[3] = float(need.height()) / textureSize.height();
    GPUFrame sub;
    sub.texture = m_subtitle.texture();
    sub.width = need.width();
    sub.height = need.height();
    painter().drawQuad(&sub, cb);
    m_gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

QSizeF GPUCompositorGL::measureSubtitleTextSize(const QString &text, const QString &fontFamily, float fontSize,
                                                bool bold, bool italic, float maxWidth)
{
    return m_subtitle.measure(text, fontFamily, fontSize, bold, italic, maxWidth);
}
