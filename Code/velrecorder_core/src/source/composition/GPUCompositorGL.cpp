#include "GPUCompositorGL.h"

#include "gpu/GLTextureUpload.h"

#include <QCoreApplication>
#include <QDebug>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QThread>
#include <QtMath>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <algorithm>
#include <cstring>

namespace {

constexpr int kPresentationRing = 3;
constexpr int kPresentationRingMax = 8;

// Quad transform for the rectangle (x, y, w, h) in canvas fractions, rotated by `degrees`
// clockwise on screen. The rotation is done in pixels so a non-square canvas does not shear.
void quadTransform(float *m, double x, double y, double w, double h, double degrees, const QSize &canvas)
{
    double theta = -degrees * M_PI / 180.0;
    theta = std::remainder(theta, 2.0 * M_PI);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double aspect = canvas.height() > 0 ? double(canvas.width()) / canvas.height() : 1.0;
    const double cx = 2.0 * x - 1.0 + w;
    const double cy = 1.0 - 2.0 * y - h;
    std::fill(m, m + 16, 0.0f);
    m[0] = float(w * c);
    m[1] = float(w * s * aspect);
    m[4] = float(-h * s / aspect);
    m[5] = float(h * c);
    m[10] = 1.0f;
    m[12] = float(cx);
    m[13] = float(cy);
    m[15] = 1.0f;
}

TransformCB baseTransform()
{
    TransformCB cb;
    std::memset(&cb, 0, sizeof(cb));
    cb.opacity = 1.0f;
    cb.zoomCenter[0] = cb.zoomCenter[1] = 0.5f;
    cb.zoomFactor = 1.0f;
    cb.cornerRectRatio = 1.0f;
    return cb;
}

void setRect(float *m, double x, double y, double w, double h)
{
    std::fill(m, m + 16, 0.0f);
    m[0] = float(w);
    m[5] = float(h);
    m[10] = 1.0f;
    m[12] = float(2.0 * x - 1.0 + w);
    m[13] = float(1.0 - 2.0 * y - h);
    m[15] = 1.0f;
}

TransformCB rectTransform(double x, double y, double w, double h)
{
    TransformCB cb;
    std::memset(&cb, 0, sizeof(cb));
    setRect(cb.transform, x, y, w, h);
    cb.opacity = 1.0f;
    return cb;
}

} // namespace

std::atomic<int64_t> GPUCompositorGL::s_readBacks { 0 };

GPUCompositorGL::GPUCompositorGL() = default;

GPUCompositorGL::~GPUCompositorGL()
{
    if (m_device.isCreated() && makeCurrent()) {
        m_gl->glFinish();
        m_subtitle.release(m_gl);
        m_lastPresented.reset();
        m_drawingSlot.reset();
        m_presentation.clear();
        m_retired.clear();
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

bool GPUCompositorGL::isDeviceLost() const
{
    return m_deviceLost || (m_device.context() && !m_device.context()->isValid());
}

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
    m_canCopyImages = format.version() >= qMakePair(4, 3)
        || m_device.context()->hasExtension(QByteArrayLiteral("GL_ARB_copy_image"));
    m_initialized = true;
    qDebug() << "[GL] 合成器已初始化" << m_canvasSize;
    return true;
}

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
    m_gl->glDisable(GL_SCISSOR_TEST);
    m_gl->glEnable(GL_BLEND);
    m_gl->glBlendEquation(GL_FUNC_ADD);
    m_gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    m_gl->glBindSampler(0, m_linearSampler);
    m_gl->glBindSampler(1, m_linearSampler);
    m_programs.bindQuad(m_gl);
}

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
    m_deferredLayers.clear();
    m_frameDeferred = m_yuvResultAllowed && m_canCopyImages;
    if (!m_frameDeferred)
        startDrawing();
}

void GPUCompositorGL::startDrawing()
{
    // The frame is drawn straight into the ring texture it is handed out in: copying a finished
    // canvas costs a whole pass more, which a software renderer feels at every frame.
    PresentationSlot &slot = nextPresentationSlot();
    fitSlot(slot, m_frameSize);
    m_drawingSlot = slot.texture;
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, m_canvasFbo);
    m_gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, slot.texture->texture, 0);
    setupPipeline(m_canvasFbo, m_frameSize.width(), m_frameSize.height());
    m_gl->glClearColor(m_clearColour[0], m_clearColour[1], m_clearColour[2], m_clearColour[3]);
    m_gl->glClear(GL_COLOR_BUFFER_BIT);
}

void GPUCompositorGL::drawDeferred()
{
    if (!m_frameDeferred)
        return;
    m_frameDeferred = false;
    startDrawing();
    const std::vector<LayerDrawParams> layers = std::move(m_deferredLayers);
    m_deferredLayers.clear();
    for (const LayerDrawParams &p : layers)
        drawLayerNow(p);
}

bool GPUCompositorGL::isWholeFramePicture(const LayerDrawParams &p) const
{
    constexpr double kEdge = 1e-6;
    const GPUFrame *frame = p.frame;
    if (!frame || !frame->isNV12 || !frame->texture || !frame->uvTexture || p.cropWidth > 0.0 || p.cropHeight > 0.0)
        return false;
    // Decoder padding beside the picture would need the region the shader clamps to.
    if ((frame->textureWidth > 0 && frame->textureWidth != frame->width)
        || (frame->textureHeight > 0 && frame->textureHeight != frame->height))
        return false;
    return std::abs(p.x) < kEdge && std::abs(p.y) < kEdge && std::abs(p.width - 1.0) < kEdge
        && std::abs(p.height - 1.0) < kEdge && p.rotation == 0.0f && p.opacity >= 1.0f
        && std::abs(p.zoomFactor - 1.0f) < 0.0001f && !p.mirrorHorizontal && p.blurAmount <= 0.001f
        && p.motionBlurAmount <= 0.001f && p.cornerRadius <= 0.001;
}

void GPUCompositorGL::drawQuad(const GPUFrame *frame, TransformCB &cb)
{
    cb.texelSize[0] = frame->width >= 1 ? 1.0f / frame->width : 0.0f;
    cb.texelSize[1] = frame->height >= 1 ? 1.0f / frame->height : 0.0f;
    m_programs.upload(m_gl, TransformBinding, &cb, sizeof(cb));
    m_gl->glActiveTexture(GL_TEXTURE0);
    m_gl->glBindTexture(GL_TEXTURE_2D, frame->texture);
    const int blurMode = cb.motionBlurAmount > 0.001f ? 1 : (cb.blurAmount > 0.001f ? 2 : 0);
    if (frame->isNV12 && frame->uvTexture) {
        m_gl->glActiveTexture(GL_TEXTURE1);
        m_gl->glBindTexture(GL_TEXTURE_2D, frame->uvTexture);
        const bool plain = blurMode == 0 && std::abs(cb.zoomFactor - 1.0f) < 0.0001f && cb.mirrorHorizontal <= 0.5f
            && cb.cornerRadius <= 0.001f && m_programs.nv12Plain;
        QOpenGLShaderProgram *program = plain ? m_programs.nv12Plain : m_programs.nv12[blurMode];
        program->bind();
        float matrix[9], offset[3], scale[3];
        yuvToRgbCoefficients(frame->yuvMatrix, frame->yuvFullRange, matrix, offset, scale);
        m_gl->glUniformMatrix3fv(program->uniformLocation("yuvMatrix"), 1, GL_TRUE, matrix);
        m_gl->glUniform3fv(program->uniformLocation("yuvOffset"), 1, offset);
        m_gl->glUniform3fv(program->uniformLocation("yuvScale"), 1, scale);
    } else {
        m_programs.rgba[blurMode]->bind();
    }
    m_gl->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    m_gl->glActiveTexture(GL_TEXTURE1);
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
    m_gl->glActiveTexture(GL_TEXTURE0);
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
}

void GPUCompositorGL::drawLayer(const LayerDrawParams &p)
{
    if (!m_initialized || !p.frame || !p.visible || !p.frame->texture || !makeCurrent())
        return;
    if (m_frameDeferred) {
        // An opaque picture over the whole frame replaces everything drawn before it.
        if (isWholeFramePicture(p))
            m_deferredLayers.clear();
        m_deferredLayers.push_back(p);
        return;
    }
    drawLayerNow(p);
}

void GPUCompositorGL::drawLayerNow(const LayerDrawParams &p)
{
    const GPUFrame *frame = p.frame;
    const int texW = frame->textureWidth > 0 ? frame->textureWidth : frame->width;
    const int texH = frame->textureHeight > 0 ? frame->textureHeight : frame->height;
    const double sx = texW > 0 ? double(frame->width) / texW : 1.0;
    const double sy = texH > 0 ? double(frame->height) / texH : 1.0;

    TransformCB cb = baseTransform();
    if (p.cropWidth > 0.0 && p.cropHeight > 0.0) {
        cb.sourceRegion[0] = float(p.cropX * sx);
        cb.sourceRegion[1] = float(p.cropY * sy);
        cb.sourceRegion[2] = float(p.cropWidth * sx);
        cb.sourceRegion[3] = float(p.cropHeight * sy);
    } else if (texW != frame->width || texH != frame->height) {
        cb.sourceRegion[2] = float(sx);
        cb.sourceRegion[3] = float(sy);
    }

    if (p.shadowEnabled && m_programs.shadow) {
        const double b = p.shadowBlur;
        const double sw = p.width + 2.0 * b;
        const double sh = p.height + 2.0 * b;
        if (sw > 0.0 && sh > 0.0) {
            TransformCB shadow;
            std::memset(&shadow, 0, sizeof(shadow));
            quadTransform(shadow.transform, p.x - b + p.shadowOffsetX, p.y - b + p.shadowOffsetY, sw, sh, 0.0,
                          m_canvasSize);
            shadow.opacity = p.shadowOpacity;
            shadow.zoomFactor = p.cornerRectRatio;
            shadow.cornerRadius = float(p.cornerRadius);
            // Width/height of the shadow quad in pixels, so its corners stay round.
            shadow.cornerRectRatio = float(sw / sh);
            shadow.shadowBlurU = float(b / sw);
            shadow.shadowBlurV = float(b / sh);
            m_programs.upload(m_gl, TransformBinding, &shadow, sizeof(shadow));
            m_programs.shadow->bind();
            const QRectF shadowPixels((p.x - b + p.shadowOffsetX) * m_frameSize.width(),
                                      (p.y - b + p.shadowOffsetY) * m_frameSize.height(),
                                      sw * m_frameSize.width(), sh * m_frameSize.height());
            drawShadowAround(p, cb.sourceRegion, shadowPixels);
        }
    }

    quadTransform(cb.transform, p.x, p.y, p.width, p.height, p.rotation, m_canvasSize);
    cb.opacity = p.opacity;
    cb.zoomCenter[0] = float(p.zoomCenterX);
    cb.zoomCenter[1] = float(p.zoomCenterY);
    cb.zoomFactor = p.zoomFactor;
    cb.blurAmount = p.blurAmount;
    cb.motionBlurDir[0] = float(p.motionBlurDirX);
    cb.motionBlurDir[1] = float(p.motionBlurDirY);
    cb.motionBlurAmount = p.motionBlurAmount;
    cb.cornerRadius = float(p.cornerRadius);
    cb.mirrorHorizontal = p.mirrorHorizontal ? 1.0f : 0.0f;
    cb.cornerRectRatio = p.cornerRectRatio;
    // A layer opaque at every pixel it covers replaces what lies below: blending it would read
    // and mix each of those pixels for the same result.
    const bool opaque = p.cornerRadius <= 0.001 && !opaqueLayerArea(p, cb.sourceRegion).isEmpty();
    if (opaque)
        m_gl->glDisable(GL_BLEND);
    if (opaque && p.x <= 0.0 && p.y <= 0.0 && p.x + p.width >= 1.0 && p.y + p.height >= 1.0)
        m_frameOpaque = true;
    drawQuad(frame, cb);
    if (opaque)
        m_gl->glEnable(GL_BLEND);
}

QRect GPUCompositorGL::opaqueLayerArea(const LayerDrawParams &p, const float sourceRegion[4]) const
{
    // Only a YUV picture is opaque by itself (an RGBA one may carry alpha); turned or faded
    // layers let what lies below show through.
    if (!p.frame || !p.frame->isNV12 || p.opacity < 1.0f || p.rotation != 0.0f || p.width <= 0.0 || p.height <= 0.0)
        return {};
    // A zoom that reaches past the picture leaves those pixels transparent.
    if (std::abs(p.zoomFactor - 1.0f) >= 0.0001f) {
        if (p.zoomFactor <= 0.0f)
            return {};
        // The source region exactly as the shader gets it (texture fractions).
        const bool region = sourceRegion[2] > 0.0001f && sourceRegion[3] > 0.0001f;
        const double rx = region ? sourceRegion[0] : 0.0;
        const double ry = region ? sourceRegion[1] : 0.0;
        const double rw = region ? sourceRegion[2] : 1.0;
        const double rh = region ? sourceRegion[3] : 1.0;
        const double hx = 0.5 * rw / p.zoomFactor;
        const double hy = 0.5 * rh / p.zoomFactor;
        const double cx = rx + rw * p.zoomCenterX;
        const double cy = ry + rh * p.zoomCenterY;
        constexpr double margin = 0.001;
        if (cx - hx < margin || cx + hx > 1.0 - margin || cy - hy < margin || cy + hy > 1.0 - margin)
            return {};
    }
    const double left = p.x * m_frameSize.width();
    const double top = p.y * m_frameSize.height();
    const double width = p.width * m_frameSize.width();
    const double height = p.height * m_frameSize.height();
    // The rounded corners are not opaque: keep out of the corner squares (radius in layer heights,
    // as the shader measures it), plus a pixel for the quad's own edge.
    const double ratio = p.cornerRectRatio > 0.0f ? p.cornerRectRatio : 1.0;
    const double radius = std::max(0.0, p.cornerRadius) * 0.5 * std::min(ratio, 1.0);
    const double insetX = radius / ratio * width + 1.0;
    const double insetY = radius * height + 1.0;
    const int x0 = int(std::ceil(left + insetX));
    const int y0 = int(std::ceil(top + insetY));
    const int x1 = int(std::floor(left + width - insetX));
    const int y1 = int(std::floor(top + height - insetY));
    if (x1 <= x0 || y1 <= y0)
        return {};
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

void GPUCompositorGL::drawShadowAround(const LayerDrawParams &p, const float sourceRegion[4],
                                       const QRectF &shadowPixels)
{
    // The layer drawn next covers its opaque inside completely, so the shadow is only drawn
    // where it can show: on a software renderer the hidden part is most of the shadow's cost.
    const QRect hidden = opaqueLayerArea(p, sourceRegion);
    const QRect bounds = shadowPixels.toAlignedRect().intersected(QRect(QPoint(0, 0), m_frameSize));
    if (hidden.isEmpty() || !bounds.contains(hidden)) {
        m_gl->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        return;
    }
    // Scissor rows count from the top here, as the canvas does (the vertex stage flips y).
    const QRect strips[] = {
        QRect(QPoint(bounds.left(), bounds.top()), QPoint(bounds.right(), hidden.top() - 1)),
        QRect(QPoint(bounds.left(), hidden.bottom() + 1), QPoint(bounds.right(), bounds.bottom())),
        QRect(QPoint(bounds.left(), hidden.top()), QPoint(hidden.left() - 1, hidden.bottom())),
        QRect(QPoint(hidden.right() + 1, hidden.top()), QPoint(bounds.right(), hidden.bottom())),
    };
    m_gl->glEnable(GL_SCISSOR_TEST);
    for (const QRect &strip : strips) {
        if (strip.isEmpty())
            continue;
        m_gl->glScissor(strip.x(), strip.y(), strip.width(), strip.height());
        m_gl->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    }
    m_gl->glDisable(GL_SCISSOR_TEST);
}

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

GPUCompositorGL::PresentationSlot &GPUCompositorGL::nextPresentationSlot()
{
    // A slot is free when only the ring holds its texture. The ring first grows to its normal
    // size, so a result stays valid for the next endFrame calls too; it grows further only while
    // readers hold every slot.
    m_retired.erase(std::remove_if(m_retired.begin(), m_retired.end(),
                                   [](const std::shared_ptr<GLPresentedTexture> &t) { return t.use_count() == 1; }),
                    m_retired.end());
    const size_t n = m_presentation.size();
    if (n >= size_t(kPresentationRing)) {
        for (size_t i = 0; i < n; ++i) {
            const size_t index = (m_nextSlot + i) % n;
            PresentationSlot &slot = m_presentation[index];
            if (slot.texture.use_count() == 1 && slot.texture != m_lastPresented) {
                m_nextSlot = (index + 1) % n;
                return slot;
            }
        }
    }
    if (n < size_t(kPresentationRingMax)) {
        m_presentation.push_back({std::make_shared<GLPresentedTexture>(), nullptr});
        return m_presentation.back();
    }
    // Drawing over a picture that a reader may still be showing would show the wrong frame: the
    // oldest slot takes a new texture and its readers keep the old one, freed here once they let
    // it go.
    qWarning() << "[GL] 所有展示纹理仍被占用，最旧的一个换用新纹理";
    PresentationSlot &slot = m_presentation[m_nextSlot];
    m_nextSlot = (m_nextSlot + 1) % n;
    m_retired.push_back(std::move(slot.texture));
    slot.texture = std::make_shared<GLPresentedTexture>();
    slot.frame.reset();
    return slot;
}

void GPUCompositorGL::freeSlotTextures(PresentationSlot &slot)
{
    slot.frame.reset();
    GLPresentedTexture &tex = *slot.texture;
    for (GLuint *t : {&tex.texture, &tex.uvTexture}) {
        if (*t)
            m_gl->glDeleteTextures(1, t);
        *t = 0;
    }
}

void GPUCompositorGL::fitYuvSlot(PresentationSlot &slot, const QSize &size)
{
    GLPresentedTexture &tex = *slot.texture;
    if (tex.size == size && tex.texture && tex.uvTexture)
        return;
    freeSlotTextures(slot);
    const int cw = (size.width() + 1) / 2;
    const int ch = (size.height() + 1) / 2;
    tex.texture = makeGLTexture(m_gl, GL_R8, GL_RED, size.width(), size.height());
    tex.uvTexture = makeGLTexture(m_gl, GL_RG8, GL_RG, cw, ch);
    tex.size = size;
    slot.frame = createFrameFromNV12Textures(tex.texture, tex.uvTexture, size.width(), size.height(), size.width(),
                                             size.height());
}

GPUFrame *GPUCompositorGL::presentYuvPicture(const GPUFrame &picture)
{
    m_drawingSlot.reset();
    m_frameSize = m_canvasSize;
    m_frameOpaque = false;
    const QSize size(picture.width, picture.height);
    PresentationSlot &slot = nextPresentationSlot();
    fitYuvSlot(slot, size);
    GLPresentedTexture &tex = *slot.texture;
    // A copy of the planes, so the layer's picture stays the decoder's to refill while readers
    // keep this one: memory moved, no pixel shaded.
    m_gl->glCopyImageSubData(picture.texture, GL_TEXTURE_2D, 0, 0, 0, 0, tex.texture, GL_TEXTURE_2D, 0, 0, 0, 0,
                             size.width(), size.height(), 1);
    m_gl->glCopyImageSubData(picture.uvTexture, GL_TEXTURE_2D, 0, 0, 0, 0, tex.uvTexture, GL_TEXTURE_2D, 0, 0, 0, 0,
                             (size.width() + 1) / 2, (size.height() + 1) / 2, 1);
    tex.yuvMatrix = picture.yuvMatrix;
    tex.yuvFullRange = picture.yuvFullRange;
    slot.frame->yuvMatrix = picture.yuvMatrix;
    slot.frame->yuvFullRange = picture.yuvFullRange;
    if (tex.fence)
        m_gl->glDeleteSync(tex.fence);
    tex.fence = m_gl->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    tex.opaque = true;
    m_gl->glFlush();
    m_lastPresented = slot.texture;
    slot.frame->presentationTimeMs = 0.0f;
    return slot.frame.get();
}

void GPUCompositorGL::fitSlot(PresentationSlot &slot, const QSize &size)
{
    GLPresentedTexture &tex = *slot.texture;
    if (tex.size == size && tex.texture && !tex.uvTexture)
        return;
    freeSlotTextures(slot);
    tex.texture = makeGLTexture(m_gl, GL_RGBA8, GL_RGBA, size.width(), size.height());
    tex.size = size;
    slot.frame = createFrameFromTexture(tex.texture, tex.size.width(), tex.size.height(), tex.size.width(),
                                        tex.size.height());
}

GPUFrame *GPUCompositorGL::endFrame()
{
    if (!m_initialized || !m_canvasFbo || !makeCurrent())
        return nullptr;
    if (m_frameDeferred && m_deferredLayers.size() == 1 && isWholeFramePicture(m_deferredLayers.front())) {
        const GPUFrame *picture = m_deferredLayers.front().frame;
        m_frameDeferred = false;
        m_deferredLayers.clear();
        return presentYuvPicture(*picture);
    }
    drawDeferred();
    PresentationSlot *drawn = nullptr;
    for (PresentationSlot &s : m_presentation) {
        if (m_drawingSlot && s.texture == m_drawingSlot && s.texture->size == m_frameSize)
            drawn = &s;
    }
    m_drawingSlot.reset();
    m_frameSize = m_canvasSize;
    const bool opaque = drawn && m_frameOpaque;
    m_frameOpaque = false;
    PresentationSlot &slot = drawn ? *drawn : nextPresentationSlot();
    GLPresentedTexture &tex = *slot.texture;
    if (drawn) {
        // Later draws outside a frame must not reach the picture handed out now.
        m_gl->glBindFramebuffer(GL_FRAMEBUFFER, m_canvasFbo);
        m_gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_canvasTexture, 0);
        m_gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
        // Drawn without beginFrame: the canvas texture holds the picture.
        fitSlot(slot, m_canvasSize);
        m_gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_canvasFbo);
        m_gl->glBindTexture(GL_TEXTURE_2D, tex.texture);
        m_gl->glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, m_canvasSize.width(), m_canvasSize.height());
        m_gl->glBindTexture(GL_TEXTURE_2D, 0);
        m_gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    if (tex.fence)
        m_gl->glDeleteSync(tex.fence);
    tex.fence = m_gl->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    tex.opaque = opaque;
    m_gl->glFlush();
    m_lastPresented = slot.texture;
    slot.frame->presentationTimeMs = 0.0f;
    return slot.frame.get();
}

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
    m_gl->glDisable(GL_BLEND);
    m_gl->glBindSampler(0, m_pointSampler);
    TransformCB cb = baseTransform();
    quadTransform(cb.transform, 0, 0, 1, 1, 0, m_canvasSize);
    m_programs.upload(m_gl, TransformBinding, &cb, sizeof(cb));
    m_gl->glActiveTexture(GL_TEXTURE0);
    m_gl->glBindTexture(GL_TEXTURE_2D, bgra->texture);
    m_programs.bgraToY->bind();
    m_gl->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);

    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, nv12->uvFbo);
    m_gl->glViewport(0, 0, (W + 1) / 2, (H + 1) / 2);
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

bool GPUCompositorGL::readPixels(GLuint texture, GLenum format, int width, int height, int bytesPerPixel,
                                 uint8_t *dst, int dstStride)
{
    const int rowBytes = width * bytesPerPixel;
    const int size = rowBytes * height;
    ++s_readBacks;
    m_gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    m_gl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    m_gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    m_gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, m_pbo);
    m_gl->glBufferData(GL_PIXEL_PACK_BUFFER, size, nullptr, GL_STREAM_READ);
    m_gl->glReadPixels(0, 0, width, height, format, GL_UNSIGNED_BYTE, nullptr);
    const auto *src = static_cast<const uint8_t *>(m_gl->glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, size, GL_MAP_READ_BIT));
    bool ok = src != nullptr;
    if (ok) {
        for (int row = 0; row < height; ++row)
            std::memcpy(dst + size_t(row) * dstStride, src + size_t(row) * rowBytes, size_t(std::min(rowBytes, dstStride)));
        m_gl->glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    m_gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    m_gl->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    m_gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return ok;
}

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
    frame->ownsTexture = true;
    return frame;
}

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
    const double hp = p.size * 20.0 * m_cursorScale * 1.2;
    const double h = hp / m_canvasSize.height();
    const double w = aspect * hp / m_canvasSize.width();
    const QPointF f = m_cursors.hotSpot(p.cursorType);

    TransformCB cb = rectTransform(p.x - w * f.x(), p.y - h * f.y(), w, h);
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
        m_gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_canvasFbo);
        m_gl->glBindTexture(GL_TEXTURE_2D, m_rippleTexture);
        m_gl->glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, W, H);
        m_gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        TransformCB cb = rectTransform(0, 0, 1, 1);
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

    const double e = H >= 1 ? 0.07 * H / W : 0.07;
    TransformCB cb = rectTransform(p.x - e, p.y - 0.07, 2 * e, 0.14);
    m_programs.upload(m_gl, TransformBinding, &cb, sizeof(cb));
    ClickEffectCB click{p.progress, float(p.effectType), {0.0f, 0.0f}};
    m_programs.upload(m_gl, ClickEffectBinding, &click, sizeof(click));
    m_programs.clickEffect->bind();
    m_gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    m_gl->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
}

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
    TransformCB cb = rectTransform(0, 0, 1, 1);
    cb.zoomCenter[0] = cb.zoomCenter[1] = 0.5f;
    cb.zoomFactor = 1.0f;
    cb.cornerRectRatio = 1.0f;
    cb.sourceRegion[0] = float(rect.x()) / sourceSize.width();
    cb.sourceRegion[1] = float(rect.y()) / sourceSize.height();
    cb.sourceRegion[2] = float(rect.width()) / sourceSize.width();
    cb.sourceRegion[3] = float(rect.height()) / sourceSize.height();
    GPUFrame sized;
    sized.texture = source->texture;
    sized.uvTexture = source->uvTexture;
    sized.isNV12 = source->isNV12;
    sized.width = sourceSize.width();
    sized.height = sourceSize.height();
    drawQuad(&sized, cb);
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_gl->glFlush();
    return m_cropFrame.get();
}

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
    setupPipeline(m_canvasFbo, m_frameSize.width(), m_frameSize.height());
    m_gl->glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const double W = m_canvasSize.width();
    const double H = m_canvasSize.height();
    TransformCB cb = rectTransform(region.x() / W, region.y() / H, region.width() / W, region.height() / H);
    cb.zoomCenter[0] = cb.zoomCenter[1] = 0.5f;
    cb.zoomFactor = 1.0f;
    cb.cornerRectRatio = 1.0f;
    cb.sourceRegion[2] = float(need.width()) / textureSize.width();
    cb.sourceRegion[3] = float(need.height()) / textureSize.height();
    GPUFrame sub;
    sub.texture = m_subtitle.texture();
    sub.width = need.width();
    sub.height = need.height();
    drawQuad(&sub, cb);
    m_gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

QSizeF GPUCompositorGL::measureSubtitleTextSize(const QString &text, const QString &fontFamily, float fontSize,
                                                bool bold, bool italic, float maxWidth)
{
    return m_subtitle.measure(text, fontFamily, fontSize, bold, italic, maxWidth);
}
