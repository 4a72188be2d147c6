/*
 * Draws one picture as a quad inside Qt Quick's own OpenGL pass. At sync the setters store either
 * a shared texture or a CPU buffer, each replacing the other; prepare then takes the matrix,
 * builds the GL objects on first use and uploads a buffer marked dirty, and render picks textures
 * and program and draws. m_showCpu decides which of the two sources is shown. GL objects are
 * created, used and deleted only with a context current, and after releaseResources the next
 * prepare builds them again.
 */
#include "GLRenderNode.h"

#include "gpu/GLTextureUpload.h"
#include "gpu/GPUFrame.h"
#include "gpu/ShaderLoader.h"
#include "frames/FrameBuffer.h"
#include "frames/GLPresentedTexture.h"

#include <QDebug>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>

#include <cmath>

// Shared by all nodes and atomic, since windows may render on different threads.
std::atomic<int64_t> GLRenderNode::s_uploads { 0 };

namespace {

// Null when no context is current on this thread; callers check for it before touching GL.
QOpenGLExtraFunctions *currentFunctions()
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? context->extraFunctions() : nullptr;
}

// Returns null after logging if a stage does not compile or the program does not link; the caller
// decides whether it can do without the program.
std::unique_ptr<QOpenGLShaderProgram> makeProgram(const QByteArray &vertex, const QByteArray &fragment,
                                                  const char *name)
{
    auto program = std::make_unique<QOpenGLShaderProgram>();
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertex)) {
        qWarning().noquote() << "GLRenderNode: VS 编译错误:" << program->log();
        return nullptr;
    }
    if (!program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment)) {
        qWarning().noquote() << "GLRenderNode:" << name << "编译错误:" << program->log();
        return nullptr;
    }
    if (!program->link()) {
        qWarning().noquote() << "GLRenderNode:" << name << "链接错误:" << program->log();
        return nullptr;
    }
    return program;
}

} // namespace

GLRenderNode::GLRenderNode() = default;

GLRenderNode::~GLRenderNode()
{
    releaseResources();
}

// Dropping the buffer reference here leaves the node's own textures allocated, so a later buffer
// of the same size and format can reuse them.
void GLRenderNode::setTexture(std::shared_ptr<const GLPresentedTexture> texture)
{
    m_texture = std::move(texture);
    m_buffer.reset();
    m_showCpu = false;
}

// Only marks the buffer dirty; the upload waits for prepare, where the context is current. A null
// buffer leaves the node with neither source, and render then draws nothing.
void GLRenderNode::setBuffer(std::shared_ptr<const FrameBuffer> buffer)
{
    m_buffer = std::move(buffer);
    m_bufferDirty = m_buffer != nullptr;
    m_texture.reset();
    m_showCpu = m_buffer != nullptr;
}

void GLRenderNode::setGeometry(const QRectF &target, const QRectF &source, const QSize &pictureSize)
{
    m_target = target;
    m_source = source;
    m_pictureSize = pictureSize;
}

QSGRenderNode::StateFlags GLRenderNode::changedStates() const
{
    // Names the state groups that render may leave altered, so that Qt Quick sets them again for
    // what it draws next. A state newly touched in render belongs in this list too.
    return DepthState | StencilState | ScissorState | BlendState | CullState | ViewportState;
}

QSGRenderNode::RenderingFlags GLRenderNode::flags() const
{
    return BoundedRectRendering | DepthAwareRendering;
}

// Also the quad that render draws, which keeps the bounded-rectangle promise made in flags. An
// empty target falls back to the whole item.
QRectF GLRenderNode::rect() const
{
    if (m_target.width() > 0 && m_target.height() > 0)
        return m_target;
    return QRectF(QPointF(0, 0), m_itemSize);
}

bool GLRenderNode::initResources()
{
    // A shader failure is remembered, so files are not read and compiled again for every frame; a
    // missing context is not, so the next prepare tries again.
    if (m_initialized || m_failed)
        return m_initialized;
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context) {
        qWarning() << "GLRenderNode::initResources: OpenGL 上下文为空";
        return false;
    }
    const QByteArray vertex = loadShaderSource(QStringLiteral("quad_vs.glsl"));
    const QByteArray common = loadShaderSource(QStringLiteral("quad_common.glsl"));
    const QByteArray rgb = loadShaderSource(QStringLiteral("quad_ps.glsl"));
    const QByteArray nv12 = loadShaderSource(QStringLiteral("quad_ps_nv12.glsl"));
    const QByteArray copy = loadShaderSource(QStringLiteral("quad_ps_copy.glsl"));
    if (vertex.isEmpty() || common.isEmpty() || rgb.isEmpty()) {
        qWarning() << "GLRenderNode: 顶点/像素着色器文件缺失，无法初始化";
        m_failed = true;
        return false;
    }
    m_rgbProgram = makeProgram(vertex, common + rgb, "PS");
    if (!m_rgbProgram) {
        m_failed = true;
        return false;
    }
    // From here on programs are optional. A missing one stays null and render falls back to the
    // blending program of the same kind, or draws nothing if that is missing too.
    if (!nv12.isEmpty()) {
        m_nv12Program = makeProgram(vertex, common + nv12, "NV12 PS");
        if (!m_nv12Program)
            qWarning() << "GLRenderNode: NV12 像素着色器编译失败";
        // The define goes right after the #version line that opens the common part.
        const int eol = common.indexOf('\n') + 1;
        m_nv12OpaqueProgram = makeProgram(vertex, common.left(eol) + "#define OPAQUE_PICTURE 1\n" + common.mid(eol) + nv12,
                                          "NV12 opaque PS");
    }
    if (!copy.isEmpty())
        m_copyProgram = makeProgram(vertex, copy, "copy PS");
    QOpenGLExtraFunctions *f = context->extraFunctions();
    f->glGenVertexArrays(1, &m_vao);
    f->glGenBuffers(1, &m_vbo);
    f->glBindVertexArray(m_vao);
    f->glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    // Room for four vertices of six floats; the values are written at each render.
    f->glBufferData(GL_ARRAY_BUFFER, 4 * 6 * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
    // Attributes 0, 1 and 2 are position, texture coordinate and corner coordinate, two floats
    // each at byte offsets 0, 8 and 16 of a 24-byte vertex. The vertex array remembers this, so
    // the locations must match the vertex shader and the order must match the array in render.
    for (GLuint i = 0; i < 3; ++i) {
        f->glEnableVertexAttribArray(i);
        f->glVertexAttribPointer(i, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                                 reinterpret_cast<const void *>(uintptr_t(i * 2 * sizeof(float))));
    }
    f->glBindVertexArray(0);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_initialized = true;
    return true;
}

void GLRenderNode::prepare()
{
    // Qt Quick hands the node its matrix only while preparing.
    m_modelView = matrix() ? *matrix() : QMatrix4x4();
    if (!initResources())
        return;
    if (m_showCpu && m_bufferDirty)
        uploadBuffer();
}

void GLRenderNode::uploadBuffer()
{
    QOpenGLExtraFunctions *f = currentFunctions();
    if (!f || !m_buffer)
        return;
    const FrameBuffer &b = *m_buffer;
    const QSize size = b.size();
    const bool nv12 = b.format() == FrameData::TextureFormat_NV12;
    if (!nv12 && b.format() != FrameData::TextureFormat_BGRA8) {
        qWarning() << "GLRenderNode: 不支持的相机帧格式" << b.format();
        // Clearing the flag keeps the warning to once per buffer instead of once per frame.
        m_bufferDirty = false;
        return;
    }
    // Storage is allocated again only when the size or format changes; frames of a steady stream
    // overwrite the same textures.
    if (size != m_cpuSize || nv12 != m_cpuNv12 || !m_cpuTexture) {
        freeTextures();
        f->glGenTextures(1, &m_cpuTexture);
        f->glBindTexture(GL_TEXTURE_2D, m_cpuTexture);
        f->glTexImage2D(GL_TEXTURE_2D, 0, nv12 ? GL_R8 : GL_RGBA8, size.width(), size.height(), 0,
                        nv12 ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (nv12) {
            // Chroma has half the size in both directions, rounded up so that an odd edge keeps
            // its sample: a 5 pixel wide picture has 3 chroma columns.
            f->glGenTextures(1, &m_cpuChroma);
            f->glBindTexture(GL_TEXTURE_2D, m_cpuChroma);
            f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, (size.width() + 1) / 2, (size.height() + 1) / 2, 0, GL_RG,
                            GL_UNSIGNED_BYTE, nullptr);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        m_cpuSize = size;
        m_cpuNv12 = nv12;
    }
    // With an alignment of 1, GL adds no padding of its own and steps through rows exactly by the
    // row length set below.
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    f->glBindTexture(GL_TEXTURE_2D, m_cpuTexture);
    // Row length counts pixels, not bytes: a BGRA stride of 7680 is 1920 pixels, while a luma byte
    // is one pixel and a chroma pair takes two bytes.
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, nv12 ? b.stride(0) : b.stride(0) / 4);
    f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width(), size.height(), nv12 ? GL_RED : GL_BGRA,
                       GL_UNSIGNED_BYTE, b.constData(0));
    if (nv12) {
        f->glBindTexture(GL_TEXTURE_2D, m_cpuChroma);
        f->glPixelStorei(GL_UNPACK_ROW_LENGTH, b.stride(1) / 2);
        f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, (size.width() + 1) / 2, (size.height() + 1) / 2, GL_RG,
                           GL_UNSIGNED_BYTE, b.constData(1));
    }
    // Back to the GL defaults, because other uploads in this context would otherwise read their
    // rows with this buffer's stride.
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    f->glBindTexture(GL_TEXTURE_2D, 0);
    m_cpuFullRange = nv12 && b.isFullRange();
    m_bufferDirty = false;
    ++s_uploads;
}

void GLRenderNode::render(const RenderState *state)
{
    QOpenGLExtraFunctions *f = currentFunctions();
    if (!m_initialized || !f || m_pictureSize.isEmpty())
        return;
    GLuint texture = 0;
    GLuint chroma = 0;
    // Camera buffers keep this matrix; only a composed picture brings its own.
    int32_t yuvMatrix = GPUFrame::Bt709;
    bool fullRange = false;
    if (m_showCpu) {
        texture = m_cpuTexture;
        chroma = m_cpuNv12 ? m_cpuChroma : 0;
        fullRange = m_cpuFullRange;
    } else if (m_texture && m_texture->texture) {
        // The compositor's commands that wrote the picture come first, on the GPU.
        m_texture->waitForGpu();
        texture = m_texture->texture;
        chroma = m_texture->uvTexture;
        yuvMatrix = m_texture->yuvMatrix;
        fullRange = m_texture->yuvFullRange;
    }
    // Besides skipping an empty picture, this guarantees that m_texture is set when the opaque
    // test below reads it outside CPU mode.
    if (!texture)
        return;
    // An opaque picture without rounded corners covers what lies below: no need to read it.
    const bool opaque = !m_showCpu && m_texture->opaque && m_cornerRadius <= 0.001f;
    QOpenGLShaderProgram *program = chroma ? m_nv12Program.get() : m_rgbProgram.get();
    if (opaque)
        program = chroma ? m_nv12OpaqueProgram.get() : m_copyProgram.get();
    // The opaque variant may be missing; the ordinary program draws the same picture, with its
    // corner radius set further down.
    if (!program)
        program = chroma ? m_nv12Program.get() : m_rgbProgram.get();
    if (!program)
        return;

    const QRectF target = rect();
    // Source pixels become fractions of the picture: x 480 and width 960 in a 1920 wide picture
    // span 0.25 to 0.75.
    const double u = m_source.x() / m_pictureSize.width();
    const double v = m_source.y() / m_pictureSize.height();
    const double w = m_source.width() / m_pictureSize.width();
    const double h = m_source.height() / m_pictureSize.height();
    const float L = float(target.left()), T = float(target.top()), R = float(target.right()),
                B = float(target.bottom());
    const float vertices[24] = {
        L, T, float(u), float(v), 0, 0,
        R, T, float(u + w), float(v), 1, 0,
        L, B, float(u), float(v + h), 0, 1,
        R, B, float(u + w), float(v + h), 1, 1,
    };

    program->bind();
    const QMatrix4x4 &projection = *state->projectionMatrix();
    program->setUniformValue("qt_Matrix", projection * m_modelView);
    // The projection spans the whole render target (window or layer); the viewport that OpenGL
    // still holds may be the previous pass's, so it is set from the projection here.
    const qreal dpr = m_devicePixelRatio;
    // An orthographic projection scales x by 2 / width, so 800 logical units give 0.0025, and 2 /
    // 0.0025 at a ratio of 1.5 gives 1200 pixels. The absolute value covers a flipped y axis, and
    // the zero test avoids a division by zero.
    if (projection(0, 0) != 0.0f && projection(1, 1) != 0.0f)
        f->glViewport(0, 0, qRound(2.0 / std::abs(projection(0, 0)) * dpr), qRound(2.0 / std::abs(projection(1, 1)) * dpr));
    if (program != m_copyProgram.get() && program != m_nv12OpaqueProgram.get())
        program->setUniformValue("cornerRadius", m_cornerRadius);
    if (chroma) {
        program->setUniformValue("texY", 0);
        program->setUniformValue("texUV", 1);
        float matrix[9], offset[3], scale[3];
        yuvToRgbCoefficients(yuvMatrix, fullRange, matrix, offset, scale);
        // GL_TRUE transposes on upload, as the coefficients are laid out row by row.
        f->glUniformMatrix3fv(program->uniformLocation("yuvMatrix"), 1, GL_TRUE, matrix);
        f->glUniform3fv(program->uniformLocation("yuvOffset"), 1, offset);
        f->glUniform3fv(program->uniformLocation("yuvScale"), 1, scale);
        f->glActiveTexture(GL_TEXTURE1);
        f->glBindTexture(GL_TEXTURE_2D, chroma);
    } else {
        program->setUniformValue("tex", 0);
    }
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_2D, texture);
    // A sampler object left bound to a unit would override the filter and wrap settings of the
    // textures.
    f->glBindSampler(0, 0);
    f->glBindSampler(1, 0);

    f->glBindVertexArray(m_vao);
    f->glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    f->glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(vertices), vertices);
    if (opaque) {
        f->glDisable(GL_BLEND);
    } else {
        f->glEnable(GL_BLEND);
        // Factors for premultiplied alpha: colour 0.5 at alpha 0.5 over 0.2 gives 0.5 + 0.5 * 0.2
        // = 0.6.
        f->glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    f->glDisable(GL_DEPTH_TEST);
    f->glDepthMask(GL_FALSE);
    f->glDisable(GL_CULL_FACE);
    f->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    f->glBindVertexArray(0);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    f->glActiveTexture(GL_TEXTURE1);
    f->glBindTexture(GL_TEXTURE_2D, 0);
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_2D, 0);
    program->release();
}

void GLRenderNode::freeTextures()
{
    QOpenGLExtraFunctions *f = currentFunctions();
    if (f) {
        if (m_cpuTexture)
            f->glDeleteTextures(1, &m_cpuTexture);
        if (m_cpuChroma)
            f->glDeleteTextures(1, &m_cpuChroma);
    }
    // The names are forgotten even without a context, and the zero texture makes the next upload
    // allocate again.
    m_cpuTexture = 0;
    m_cpuChroma = 0;
    m_cpuSize = QSize();
}

void GLRenderNode::releaseResources()
{
    QOpenGLExtraFunctions *f = currentFunctions();
    freeTextures();
    if (f) {
        if (m_vbo)
            f->glDeleteBuffers(1, &m_vbo);
        if (m_vao)
            f->glDeleteVertexArrays(1, &m_vao);
    }
    m_vbo = 0;
    m_vao = 0;
    m_rgbProgram.reset();
    m_nv12Program.reset();
    m_copyProgram.reset();
    m_nv12OpaqueProgram.reset();
    m_initialized = false;
    // A new context gets a new attempt at the shaders, and a buffer still held is marked for
    // upload because its texture is gone.
    m_failed = false;
    m_bufferDirty = m_buffer != nullptr;
}
