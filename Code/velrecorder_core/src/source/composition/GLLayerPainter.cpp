/*
 * Draws one layer at a time as a textured quad, with an optional shadow below it. drawLayer()
 * turns the layer's settings into a TransformCB block, draws the shadow first and then the picture
 * through drawQuad(), which picks the shader. opaqueLayerArea() works out which pixels the layer
 * surely hides; that spares the covered part of the shadow and lets blending be switched off. The
 * context must be current, with the quad's index buffer bound, blending on and the scissor test
 * off.
 */
#include "GLLayerPainter.h"

#include "gpu/GLTextureUpload.h"
#include "gpu/GPUFrame.h"

#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QRectF>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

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

} // namespace

GLLayerPainter::GLLayerPainter(QOpenGLExtraFunctions *f, const GLCompositorPrograms &programs,
                               const QSize &canvasSize, const QSize &frameSize)
    : m_gl(f)
    , m_programs(programs)
    , m_canvasSize(canvasSize)
    , m_frameSize(frameSize)
{
}

void GLLayerPainter::quadTransform(float *m, double x, double y, double w, double h, double degrees,
                                   const QSize &canvas)
{
    // The rotation is done in pixels so a non-square canvas does not shear.
    double theta = -degrees * M_PI / 180.0;
    // Whole turns drop out: 450 degrees is handled as 90. The minus above makes positive degrees
    // turn clockwise on the canvas.
    theta = std::remainder(theta, 2.0 * M_PI);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // The aspect carries lengths between the axes. On 1920x1080 a quad of 0.1 by 0.1 is 192x108
    // pixels; turned by 90 degrees its width becomes 0.1 * 1.778 of the height, again 192 pixels.
    // A canvas without height counts as square to avoid dividing by zero.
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

// Neutral settings: opaque, unzoomed, no blur, mirror or corners. The source region stays zero,
// which stands for the whole texture. Clearing with memset also covers padding, as the struct is
// uploaded byte by byte.
TransformCB GLLayerPainter::baseTransform()
{
    TransformCB cb;
    std::memset(&cb, 0, sizeof(cb));
    cb.opacity = 1.0f;
    cb.zoomCenter[0] = cb.zoomCenter[1] = 0.5f;
    cb.zoomFactor = 1.0f;
    cb.cornerRectRatio = 1.0f;
    return cb;
}

// Sets placement and opacity only; unlike in baseTransform(), the zoom factor and corner ratio
// stay 0.
TransformCB GLLayerPainter::rectTransform(double x, double y, double w, double h)
{
    TransformCB cb;
    std::memset(&cb, 0, sizeof(cb));
    setRect(cb.transform, x, y, w, h);
    cb.opacity = 1.0f;
    return cb;
}

void GLLayerPainter::drawQuad(const GPUFrame *frame, TransformCB &cb)
{
    cb.texelSize[0] = frame->width >= 1 ? 1.0f / frame->width : 0.0f;
    cb.texelSize[1] = frame->height >= 1 ? 1.0f / frame->height : 0.0f;
    m_programs.upload(m_gl, TransformBinding, &cb, sizeof(cb));
    m_gl->glActiveTexture(GL_TEXTURE0);
    m_gl->glBindTexture(GL_TEXTURE_2D, frame->texture);
    // Indexes the program arrays: 0 plain, 1 motion blur, 2 blur. Motion blur wins when both are
    // set, so amounts 0.5 and 0.3 give 1.
    const int blurMode = cb.motionBlurAmount > 0.001f ? 1 : (cb.blurAmount > 0.001f ? 2 : 0);
    if (frame->isNV12 && frame->uvTexture) {
        m_gl->glActiveTexture(GL_TEXTURE1);
        m_gl->glBindTexture(GL_TEXTURE_2D, frame->uvTexture);
        // The plain program is picked only when zoom, mirror, corners and blur would change
        // nothing. A new effect in TransformCB has to be tested here too, or layers taking this
        // route lose it. Opacity and source region are not tested, so this program has to honour
        // them.
        const bool plain = blurMode == 0 && std::abs(cb.zoomFactor - 1.0f) < 0.0001f && cb.mirrorHorizontal <= 0.5f
            && cb.cornerRadius <= 0.001f && m_programs.nv12Plain;
        QOpenGLShaderProgram *program = plain ? m_programs.nv12Plain : m_programs.nv12[blurMode];
        program->bind();
        float matrix[9], offset[3], scale[3];
        // Frames may differ in colour matrix and range, so the coefficients are set for each draw,
        // after bind(), since uniforms go to the bound program. GL_TRUE marks the matrix as stored
        // row by row.
        yuvToRgbCoefficients(frame->yuvMatrix, frame->yuvFullRange, matrix, offset, scale);
        m_gl->glUniformMatrix3fv(program->uniformLocation("yuvMatrix"), 1, GL_TRUE, matrix);
        m_gl->glUniform3fv(program->uniformLocation("yuvOffset"), 1, offset);
        m_gl->glUniform3fv(program->uniformLocation("yuvScale"), 1, scale);
    } else {
        m_programs.rgba[blurMode]->bind();
    }
    m_gl->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    // Leaves both units empty and unit 0 active for whatever is drawn next.
    m_gl->glActiveTexture(GL_TEXTURE1);
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
    m_gl->glActiveTexture(GL_TEXTURE0);
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
}

// Needs a non-null frame. Returns true only when the layer is opaque and covers the full canvas,
// so that nothing drawn before it remains visible.
bool GLLayerPainter::drawLayer(const LayerDrawParams &p)
{
    const GPUFrame *frame = p.frame;
    // A texture can be larger than its picture. With 1080 picture rows in 1088 texture rows sy is
    // 0.9926, and a crop from 0.5 with height 0.5 becomes 0.4963 and 0.4963, keeping the padding
    // out of view.
    const int texW = frame->textureWidth > 0 ? frame->textureWidth : frame->width;
    const int texH = frame->textureHeight > 0 ? frame->textureHeight : frame->height;
    const double sx = texW > 0 ? double(frame->width) / texW : 1.0;
    const double sy = texH > 0 ? double(frame->height) / texH : 1.0;

    TransformCB cb = baseTransform();
    // Filled before the shadow is drawn, because the hidden area depends on it. With neither crop
    // nor padding it stays zero, meaning the whole texture.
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
        // Both sizes are divisors below. The quad grows by the blur on each side: width 0.4 with
        // blur 0.05 makes 0.5, and shadowBlurU is then 0.1.
        if (sw > 0.0 && sh > 0.0) {
            TransformCB shadow;
            std::memset(&shadow, 0, sizeof(shadow));
            quadTransform(shadow.transform, p.x - b + p.shadowOffsetX, p.y - b + p.shadowOffsetY, sw, sh, 0.0,
                          m_canvasSize);
            shadow.opacity = p.shadowOpacity;
            // Not a zoom here: for the shadow program this field carries the layer's own corner
            // ratio, as cornerRectRatio holds the ratio of the enlarged shadow quad.
            shadow.zoomFactor = p.cornerRectRatio;
            shadow.cornerRadius = float(p.cornerRadius);
            // Width/height of the shadow quad in pixels, so its corners stay round.
            shadow.cornerRectRatio = float(sw / sh);
            shadow.shadowBlurU = float(b / sw);
            shadow.shadowBlurV = float(b / sh);
            m_programs.upload(m_gl, TransformBinding, &shadow, sizeof(shadow));
            m_programs.shadow->bind();
            // The same rectangle in frame pixels, the unit the scissor works in.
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
    // Corners had to be zero for this, since opaqueLayerArea() merely steps around rounded ones.
    // Blending goes back on right after the draw.
    if (opaque)
        m_gl->glDisable(GL_BLEND);
    drawQuad(frame, cb);
    if (opaque)
        m_gl->glEnable(GL_BLEND);
    return opaque && p.x <= 0.0 && p.y <= 0.0 && p.x + p.width >= 1.0 && p.y + p.height >= 1.0;
}

// Returns whole frame pixels the layer is sure to cover, or an empty rectangle when in doubt; too
// small an area costs only speed, too large a one would leave holes in the shadow.
QRect GLLayerPainter::opaqueLayerArea(const LayerDrawParams &p, const float sourceRegion[4]) const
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
        // Half the size of the window the zoom shows. On a whole texture centred at 0.5, zoom 2
        // shows 0.25 to 0.75 and passes; zoom 0.5 would show -0.5 to 1.5 and is refused.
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
    // The radius is a fraction of the height, so the ratio converts it for the width. A 1600x900
    // layer with cornerRadius 0.2 has radius 0.1, and both insets come to 91 pixels.
    const double insetX = radius / ratio * width + 1.0;
    const double insetY = radius * height + 1.0;
    // Rounds inwards on all sides, so a partly covered pixel is never counted as hidden.
    const int x0 = int(std::ceil(left + insetX));
    const int y0 = int(std::ceil(top + insetY));
    const int x1 = int(std::floor(left + width - insetX));
    const int y1 = int(std::floor(top + height - insetY));
    if (x1 <= x0 || y1 <= y0)
        return {};
    // QRect corners are inclusive, hence the minus one.
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
}

void GLLayerPainter::drawShadowAround(const LayerDrawParams &p, const float sourceRegion[4],
                                      const QRectF &shadowPixels)
{
    // The layer drawn next covers its opaque inside completely, so the shadow is only drawn
    // where it can show: on a software renderer the hidden part is most of the shadow's cost.
    const QRect hidden = opaqueLayerArea(p, sourceRegion);
    // Clipped to the frame, so the strips lie within the render target.
    const QRect bounds = shadowPixels.toAlignedRect().intersected(QRect(QPoint(0, 0), m_frameSize));
    // The strips only make sense around a hole lying fully inside the bounds; otherwise the whole
    // shadow is drawn in one go.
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
    // The top and bottom strips span the full width, the side strips only the hidden rows, so no
    // pixel is blended twice and darkened. With bounds 0 to 99 and hidden 20 to 79 both ways, the
    // left strip is columns 0 to 19 of rows 20 to 79.
    m_gl->glEnable(GL_SCISSOR_TEST);
    for (const QRect &strip : strips) {
        // A strip is empty where the hidden area touches the edge of the bounds.
        if (strip.isEmpty())
            continue;
        m_gl->glScissor(strip.x(), strip.y(), strip.width(), strip.height());
        m_gl->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    }
    m_gl->glDisable(GL_SCISSOR_TEST);
}
