// GPUCompositorGL: cursor images, click effects, the crop target and subtitle text.
#include "GPUCompositorGL.h"

#include <QDebug>
#include <QFontDatabase>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>

#include <cstring>

namespace {

// Fills a column-major matrix that maps a quad spanning -1 to 1 onto a rectangle given in
// fractions of the target, with its origin at the top left and y pointing down. The scale is the
// plain width, not half of it, because the quad is already 2 units wide. With x = 0.25 and w =
// 0.5, m[0] is 0.5 and m[12] is 0.5 - 1 + 0.5 = 0, so the quad covers -0.5 to 0.5, the middle
// half.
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
    // Fields that no caller sets must reach the shader as zero, so the whole block is cleared
    // before the matrix and opacity are written.
    TransformCB cb;
    std::memset(&cb, 0, sizeof(cb));
    setRect(cb.transform, x, y, w, h);
    cb.opacity = 1.0f;
    return cb;
}

// Hot spot of a cursor image as fractions of its quad, by the requested type.
QPointF hotSpot(CursorImageType type, const QString &styleId)
{
    // Fractions run from the quad's top left, so {0.5, 0.5} centres the image on the cursor
    // position and {0.0, 0.0} puts its corner there.
    switch (type) {
    case CursorImageType::Pointer:
        return styleId == QLatin1String("000") ? QPointF(0.428, 0.09) : QPointF(0.0, 0.0);
    case CursorImageType::Text:
        return {0.0, 0.5};
    case CursorImageType::Cross:
    case CursorImageType::SizeNS:
    case CursorImageType::SizeWE:
    case CursorImageType::SizeNWSE:
    case CursorImageType::SizeNESW:
    case CursorImageType::SizeAll:
    case CursorImageType::No:
        return {0.5, 0.5};
    default:
        return {0.0, 0.0};
    }
}

} // namespace

// Needs the context current, which loadCursors sees to. On failure an existing entry for the type
// stays as it was; on success the new texture replaces it.
bool GPUCompositorGL::loadCursorTexture(CursorImageType type, const QString &path)
{
    if (!m_device.isCreated() || path.isEmpty())
        return false;
    QImage image(path);
    if (image.isNull()) {
        qWarning() << "[GL] 无法加载光标:" << path << "类型" << int(type);
        return false;
    }
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const GLuint tex = uploadTexture(argb);
    if (tex) {
        // Cursor images are drawn from a few times smaller to larger than they are; without
        // the smaller levels a shrunk cursor samples every few texels and its edges break up.
        m_gl->glBindTexture(GL_TEXTURE_2D, tex);
        m_gl->glGenerateMipmap(GL_TEXTURE_2D);
        m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        m_gl->glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Checked after the mipmap calls, so a texture whose smaller levels failed is rejected too and
    // deleted here rather than stored.
    if (!tex || m_gl->glGetError() != GL_NO_ERROR) {
        qWarning() << "[GL] 光标纹理创建失败 类型" << int(type);
        if (tex)
            m_gl->glDeleteTextures(1, &tex);
        return false;
    }
    // The old texture has to go before its entry is overwritten, as the map holds the name needed
    // to delete it.
    auto it = m_cursors.find(type);
    if (it != m_cursors.end())
        m_gl->glDeleteTextures(1, &it->second.texture);
    m_cursors[type] = {tex, argb.size()};
    return true;
}

// Needs the context current when there are entries. Clearing the flag makes drawCursor return
// early until a later load succeeds.
void GPUCompositorGL::releaseCursors()
{
    for (auto &entry : m_cursors)
        m_gl->glDeleteTextures(1, &entry.second.texture);
    m_cursors.clear();
    m_cursorsLoaded = false;
}

// The previous set is dropped before the new paths are checked, so a failed call leaves no cursors
// to draw rather than the old ones.
bool GPUCompositorGL::loadCursors(const CursorImagePaths &paths)
{
    if (!m_device.isCreated() || !makeCurrent())
        return false;
    releaseCursors();
    m_cursorStyleId = paths.styleId;
    if (paths.arrowPath.isEmpty()) {
        qWarning() << "[GL] 光标路径无效，需设置 arrowPath";
        return false;
    }
    // Arrow is the one image that must load, since drawCursor falls back to it for each type
    // without an entry of its own.
    if (!loadCursorTexture(CursorImageType::Arrow, paths.arrowPath)) {
        qWarning() << "[GL] 加载 Arrow 光标失败:" << paths.arrowPath;
        return false;
    }
    static const int order[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 11, 12};
    for (int t : order) {
        const auto type = CursorImageType(t);
        const QString path = paths.pathForType(type);
        // A type that shares the arrow's file gets no texture of its own; the lookup in drawCursor
        // misses and lands on Arrow, which shows the same picture.
        if (path == paths.arrowPath)
            continue;
        if (!path.isEmpty() && !loadCursorTexture(type, path))
            qDebug() << "[GL] 光标类型" << t << "加载失败，将使用 Arrow 图片";
    }
    m_cursorsLoaded = true;
    qDebug() << "[GL] 光标加载完成" << m_cursors.size() << "种";
    return true;
}

// Draws into whatever framebuffer and vertex array are already bound, so the canvas must be set up
// as the target beforehand. The position is a fraction of the canvas.
void GPUCompositorGL::drawCursor(const CursorDrawParams &p)
{
    if (!m_initialized || !p.visible || !m_cursorsLoaded || !makeCurrent())
        return;
    auto it = m_cursors.find(p.cursorType);
    if (it == m_cursors.end())
        it = m_cursors.find(CursorImageType::Arrow);
    if (it == m_cursors.end())
        return;
    const QSize imageSize = it->second.size;
    const double aspect = (imageSize.isValid() && imageSize.height() > 0)
        ? double(imageSize.width()) / imageSize.height() : 1.0;
    // Height in canvas pixels: a size of 1 at the default scale of 1.5 gives 1 * 20 * 1.5 * 1.2 =
    // 36. On a 1920x1080 canvas a square image then has h = 36 / 1080 = 0.033 and w = 36 / 1920 =
    // 0.019, which keeps it square on screen.
    const double hp = p.size * 20.0 * m_cursorScale * 1.2;
    const double h = hp / m_canvasSize.height();
    const double w = aspect * hp / m_canvasSize.width();
    const QPointF f = hotSpot(p.cursorType, m_cursorStyleId);

    // Moves the quad back by the hot spot so that this point of the image, not its corner, lands
    // on the position. A text cursor with h = 0.033 at y = 0.5 starts at 0.5 - 0.033 * 0.5 =
    // 0.483.
    TransformCB cb = rectTransform(p.x - w * f.x(), p.y - h * f.y(), w, h);
    cb.zoomCenter[0] = cb.zoomCenter[1] = 0.5f;
    cb.zoomFactor = 1.0f;
    m_programs.upload(m_gl, TransformBinding, &cb, sizeof(cb));
    m_programs.cursor->bind();
    m_gl->glActiveTexture(GL_TEXTURE0);
    m_gl->glBindTexture(GL_TEXTURE_2D, it->second.texture);
    // The frame's linear sampler would hide the cursor texture's smaller levels.
    m_gl->glBindSampler(0, 0);
    m_gl->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    // Puts the linear sampler back on unit 0 for the draws that follow.
    m_gl->glBindSampler(0, m_linearSampler);
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
}

// Progress runs from 0 to 1 with both ends included; outside it, or with an effect type of 0 or
// less, nothing is drawn. The ripple rewrites the whole canvas, while the other effects blend a
// small quad around the click.
void GPUCompositorGL::drawClickEffect(const ClickEffectParams &p)
{
    if (!m_initialized || p.effectType <= 0 || p.progress < 0.0f || p.progress > 1.0f || !makeCurrent())
        return;
    const int W = m_canvasSize.width();
    const int H = m_canvasSize.height();

    if (p.effectType == int32_t(ClickEffectType::Ripple)) {
        if (!m_rippleTexture || !m_programs.ripple)
            return;
        // The ripple shader reads the picture it replaces, and sampling a texture while drawing
        // into it is undefined in OpenGL, so the canvas is copied first. Only the read binding
        // changes, which leaves the draw target in place.
        m_gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, m_canvasFbo);
        m_gl->glBindTexture(GL_TEXTURE_2D, m_rippleTexture);
        m_gl->glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, W, H);
        m_gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        TransformCB cb = rectTransform(0, 0, 1, 1);
        m_programs.upload(m_gl, TransformBinding, &cb, sizeof(cb));
        // The last value is the canvas aspect ratio, 1920 / 1080 = 1.78 for example, or 1 when the
        // height is zero.
        RippleCB ripple{{p.x, p.y}, p.progress, H >= 1 ? float(W) / H : 1.0f};
        m_programs.upload(m_gl, RippleBinding, &ripple, sizeof(ripple));
        m_programs.ripple->bind();
        m_gl->glActiveTexture(GL_TEXTURE0);
        m_gl->glBindSampler(0, m_linearSampler);
        // The canvas is replaced by the refracted snapshot.
        m_gl->glDisable(GL_BLEND);
        m_gl->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        // Later draws rely on blending being on with these factors, so both are set again before
        // returning.
        m_gl->glEnable(GL_BLEND);
        m_gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        m_gl->glBindTexture(GL_TEXTURE_2D, 0);
        return;
    }

    // Half the quad's width as a fraction of the canvas width, chosen to equal 0.07 of the height
    // in pixels. At 1920x1080 it is 0.07 * 1080 / 1920 = 0.0394, or 75.6 pixels, the same as 0.07
    // * 1080, so the effect stays round.
    const double e = H >= 1 ? 0.07 * H / W : 0.07;
    TransformCB cb = rectTransform(p.x - e, p.y - 0.07, 2 * e, 0.14);
    m_programs.upload(m_gl, TransformBinding, &cb, sizeof(cb));
    ClickEffectCB click{p.progress, float(p.effectType), {0.0f, 0.0f}};
    m_programs.upload(m_gl, ClickEffectBinding, &click, sizeof(click));
    m_programs.clickEffect->bind();
    m_gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    m_gl->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
}

// Draws the given part of the source into a target that is kept between calls. The returned frame
// belongs to the compositor: the next crop overwrites its pixels, and a crop of another size
// destroys it. Framebuffer 0 is bound on return, so drawing to the canvas again needs its target
// bound first.
GPUFrame *GPUCompositorGL::cropFrame(GPUFrame *source, const QSize &sourceSize, const QRect &rect)
{
    if (!m_initialized || !source || !source->texture || rect.isEmpty() || sourceSize.isEmpty() || !makeCurrent())
        return nullptr;
    // The target follows the rectangle's size; a fixed first-call size would stretch later crops.
    if (!m_cropFrame || m_cropSize != rect.size()) {
        // The frame wraps the crop texture, so it is released before the texture is deleted.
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
            // With the name and size cleared and no crop frame set, the next call builds the
            // target afresh.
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
    // The region is in fractions of sourceSize: a 960x540 rectangle at (480, 270) of a 1920x1080
    // source gives 0.25, 0.25, 0.5, 0.5.
    cb.sourceRegion[0] = float(rect.x()) / sourceSize.width();
    cb.sourceRegion[1] = float(rect.y()) / sourceSize.height();
    cb.sourceRegion[2] = float(rect.width()) / sourceSize.width();
    cb.sourceRegion[3] = float(rect.height()) / sourceSize.height();
    // A local frame refers to the same textures but carries sourceSize as its dimensions, so the
    // caller's frame is left unchanged.
    GPUFrame sized;
    sized.texture = source->texture;
    sized.uvTexture = source->uvTexture;
    sized.isNV12 = source->isNV12;
    sized.width = sourceSize.width();
    sized.height = sourceSize.height();
    drawQuad(&sized, cb);
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Submits the commands without waiting for the GPU to finish them.
    m_gl->glFlush();
    return m_cropFrame.get();
}

// Once initialised, further calls return true and ignore their font path until releaseSubtitle has
// run. A font that fails to load is only logged; the overlay still becomes ready.
bool GPUCompositorGL::initSubtitle(const QString &fontPath)
{
    if (m_subtitleInitialized)
        return true;
    if (!m_initialized || !makeCurrent()) {
        qWarning() << "[GL] 需先初始化合成器再初始化字幕";
        return false;
    }
    m_subtitleFontPath = fontPath;
    if (!fontPath.isEmpty() && m_subtitleFontId < 0) {
        m_subtitleFontId = QFontDatabase::addApplicationFont(fontPath);
        if (m_subtitleFontId >= 0)
            qDebug() << "[GL] 字体已加载:" << fontPath;
        else
            qWarning() << "[GL] 加载字体失败:" << fontPath;
    }
    m_subtitleTextureSize = QSize();
    m_subtitleInitialized = true;
    qDebug() << "[GL] 字幕渲染器就绪";
    return true;
}

// Needs the context current if a texture exists. A font id of -1 means that none is registered, so
// initSubtitle can add one again afterwards.
void GPUCompositorGL::releaseSubtitle()
{
    if (m_subtitleTexture)
        m_gl->glDeleteTextures(1, &m_subtitleTexture);
    m_subtitleTexture = 0;
    m_subtitleTextureSize = QSize();
    m_subtitleImage = QImage();
    if (m_subtitleFontId >= 0)
        QFontDatabase::removeApplicationFont(m_subtitleFontId);
    m_subtitleFontId = -1;
    m_subtitlePainter = SubtitleTextPainter();
    m_subtitleInitialized = false;
}

// The text is painted on the CPU into m_subtitleImage, with region giving its place in canvas
// pixels; that image is then uploaded and blended over the canvas.
void GPUCompositorGL::renderSubtitle(const SubtitleDrawParams &params)
{
    if (!m_subtitleInitialized || params.text.isEmpty() || !makeCurrent())
        return;
    QRect region;
    if (!m_subtitlePainter.paint(params, m_canvasSize, &region, &m_subtitleImage))
        return;
    // Only the subtitle's area is uploaded and drawn; the texture grows to the largest area seen.
    const QSize need = region.size();
    if (!m_subtitleTexture || m_subtitleTextureSize.width() < need.width()
        || m_subtitleTextureSize.height() < need.height()) {
        if (m_subtitleTexture)
            m_gl->glDeleteTextures(1, &m_subtitleTexture);
        // Each dimension grows separately: 800x60 followed by a need of 600x120 gives 800x120. The
        // old contents can be dropped because the upload below follows on every call.
        m_subtitleTextureSize = m_subtitleTextureSize.expandedTo(need);
        m_gl->glGenTextures(1, &m_subtitleTexture);
        m_gl->glBindTexture(GL_TEXTURE_2D, m_subtitleTexture);
        m_gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_subtitleTextureSize.width(), m_subtitleTextureSize.height(),
                           0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        m_gl->glBindTexture(GL_TEXTURE_2D, 0);
    }
    uploadTexture(m_subtitleImage, m_subtitleTexture);

    setupPipeline(m_canvasFbo, m_canvasSize.width(), m_canvasSize.height());
    // The colour factor is GL_ONE because the painted image is blended as premultiplied;
    // multiplying by alpha once more would darken the soft edges of the text.
    m_gl->glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const double W = m_canvasSize.width();
    const double H = m_canvasSize.height();
    TransformCB cb = rectTransform(region.x() / W, region.y() / H, region.width() / W, region.height() / H);
    cb.zoomCenter[0] = cb.zoomCenter[1] = 0.5f;
    cb.zoomFactor = 1.0f;
    cb.cornerRectRatio = 1.0f;
    // The texture may be larger than this subtitle, so only the used part is sampled: 600x60 in an
    // 800x120 texture gives 0.75 and 0.5. The region's origin stays at zero from rectTransform.
    cb.sourceRegion[2] = float(need.width()) / m_subtitleTextureSize.width();
    cb.sourceRegion[3] = float(need.height()) / m_subtitleTextureSize.height();
    GPUFrame sub;
    sub.texture = m_subtitleTexture;
    sub.width = need.width();
    sub.height = need.height();
    drawQuad(&sub, cb);
    // Returns to the straight-alpha blending that cursors and click effects are drawn with.
    m_gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Works without the GL context, as only the text painter is involved. Before initialisation or for
// empty text the result is a default QSizeF, which is invalid (-1 by -1) rather than zero.
QSizeF GPUCompositorGL::measureSubtitleTextSize(const QString &text, const QString &fontFamily, float fontSize,
                                                bool bold, bool italic, float maxWidth)
{
    if (!m_subtitleInitialized || text.isEmpty())
        return {};
    return m_subtitlePainter.measure(text, fontFamily, fontSize, bold, italic, maxWidth);
}
