/*
 * Compiles the compositor's GLSL into linked programs and keeps the quad and the four uniform
 * buffers they draw with. createQuad() comes first, because link() puts the common head and vertex
 * source it loads into each program; createCompositorPrograms() calls it itself,
 * createNv12Programs() relies on it. Drawing code then combines bindQuad(), upload() and one of
 * the public programs. Uniform block bindings and sampler units are fixed at link time, so a draw
 * need not set them.
 */
#include "gpu/GLCompositorPrograms.h"

#include "gpu/ShaderLoader.h"

#include <QDebug>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>

// Deletes the programs alone; the vertex array and the buffers are freed by destroy(), which has
// to run earlier with the context current.
GLCompositorPrograms::~GLCompositorPrograms()
{
    forEachProgram([](QOpenGLShaderProgram *&p) { delete p; p = nullptr; });
}

// Hands out references to the pointers, so a callback can null a member as it deletes it; that
// makes a destructor run after destroy() harmless. A new program member must be added here to be
// freed.
void GLCompositorPrograms::forEachProgram(const std::function<void(QOpenGLShaderProgram *&)> &fn)
{
    for (int mode = 0; mode < 3; ++mode) {
        fn(rgba[mode]);
        fn(nv12[mode]);
    }
    for (QOpenGLShaderProgram **p : {&nv12Plain, &cursor, &shadow, &clickEffect, &ripple, &bgraToY, &bgraToUV})
        fn(*p);
}

QByteArray GLCompositorPrograms::commonWithBlurMode(int mode) const
{
    // The define goes right after the #version line that opens the common head.
    const int eol = m_common.indexOf('\n') + 1;
    // GLSL wants #version ahead of any other directive, hence the insertion after the first
    // newline. Without a newline indexOf() gives -1, eol becomes 0 and the define would land at
    // the very front.
    return m_common.left(eol) + "#define BLUR_MODE " + QByteArray::number(mode) + "\n" + m_common.mid(eol);
}

// Works as one step of a chain: `ok` is read and written, so after the first failure later calls
// return null without compiling, and the caller checks once at the end.
QOpenGLShaderProgram *GLCompositorPrograms::link(const char *label, const QByteArray &fragmentSource, bool &ok)
{
    if (!ok)
        return nullptr;
    auto *program = new QOpenGLShaderProgram;
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, m_common + m_vertexSource)) {
        qWarning().noquote() << "[GL] VS 编译错误:" << program->log();
        ok = false;
    } else if (!program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource)) {
        qWarning().noquote() << "[GL] PS" << label << "编译错误:" << program->log();
        ok = false;
    } else if (!program->link()) {
        qWarning().noquote() << "[GL] PS" << label << "链接错误:" << program->log();
        ok = false;
    }
    if (!ok) {
        delete program;
        return nullptr;
    }
    const GLuint id = program->programId();
    QOpenGLExtraFunctions *f = QOpenGLContext::currentContext()->extraFunctions();
    const struct { const char *name; GLuint binding; } blocks[] = {
        {"TransformCB", TransformBinding}, {"ClickEffectCB", ClickEffectBinding},
        {"RippleCB", RippleBinding}, {"UVConvertCB", UVConvertBinding}};
    // A program that does not use a block reports GL_INVALID_INDEX for it and is skipped, so one
    // table serves all programs.
    for (const auto &b : blocks) {
        const GLuint index = f->glGetUniformBlockIndex(id, b.name);
        if (index != GL_INVALID_INDEX)
            f->glUniformBlockBinding(id, index, b.binding);
    }
    // setUniformValue() acts on the bound program. Sampler units are stored in the program itself,
    // so setting them once here lasts for its lifetime: unit 0 for the main texture, unit 1 for
    // chroma.
    program->bind();
    for (const char *unit0 : {"texRGBA", "texY", "cursorTexture", "sceneTexture", "texBGRA"}) {
        const int loc = program->uniformLocation(unit0);
        if (loc >= 0)
            program->setUniformValue(loc, 0);
    }
    const int uvLoc = program->uniformLocation("texUV");
    if (uvLoc >= 0)
        program->setUniformValue(uvLoc, 1);
    program->release();
    return program;
}

bool GLCompositorPrograms::createQuad(QOpenGLExtraFunctions *f)
{
    m_common = loadShaderSource(QStringLiteral("compositor_common.glsl"));
    m_vertexSource = loadShaderSource(QStringLiteral("compositor_vs.glsl"));
    if (m_common.isEmpty() || m_vertexSource.isEmpty()) {
        qWarning() << "[GL] 合成器着色器文件缺失";
        return false;
    }
    // The quad: (x, y, z, u, v); texture (0, 0) is the top-left of the picture.
    static const float vertices[] = {
        -1.f, -1.f, 0.f, 0.f, 1.f,
        -1.f, 1.f, 0.f, 0.f, 0.f,
        1.f, 1.f, 0.f, 1.f, 0.f,
        1.f, -1.f, 0.f, 1.f, 1.f,
    };
    // Two triangles sharing the diagonal from vertex 0 (bottom left) to vertex 2 (top right).
    static const GLuint indices[] = {0, 1, 2, 0, 2, 3};
    // A second call reloads the sources but keeps the existing vertex array and buffers.
    if (!m_vao) {
        f->glGenVertexArrays(1, &m_vao);
        f->glGenBuffers(1, &m_vbo);
        f->glGenBuffers(1, &m_ibo);
        f->glBindVertexArray(m_vao);
        f->glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        f->glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
        // The vertex array records the index buffer binding, so it must be bound at this point;
        // binding it later brings back both vertices and indices.
        f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
        f->glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
        f->glEnableVertexAttribArray(0);
        // A vertex is 5 floats, 20 bytes: the position takes the first 12, so u and v start at
        // offset 12.
        f->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
        f->glEnableVertexAttribArray(1);
        f->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void *>(12));
        f->glBindVertexArray(0);

        // In the order of UniformBinding, because i serves both as the slot in m_ubo and as the
        // binding point.
        const int sizes[4] = {sizeof(TransformCB), sizeof(ClickEffectCB), sizeof(RippleCB), sizeof(UVConvertCB)};
        f->glGenBuffers(4, m_ubo);
        for (int i = 0; i < 4; ++i) {
            f->glBindBuffer(GL_UNIFORM_BUFFER, m_ubo[i]);
            f->glBufferData(GL_UNIFORM_BUFFER, sizes[i], nullptr, GL_DYNAMIC_DRAW);
            f->glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(i), m_ubo[i]);
        }
        f->glBindBuffer(GL_UNIFORM_BUFFER, 0);
    }
    // glGetError() also returns an error left over from earlier calls in this context, which would
    // make this fail too.
    return f->glGetError() == GL_NO_ERROR;
}

bool GLCompositorPrograms::createCompositorPrograms(QOpenGLExtraFunctions *f)
{
    if (!createQuad(f))
        return false;
    const QByteArray rgbaSrc = loadShaderSource(QStringLiteral("compositor_ps_rgba.glsl"));
    const QByteArray nv12Src = loadShaderSource(QStringLiteral("compositor_ps_nv12.glsl"));
    const QByteArray cursorSrc = loadShaderSource(QStringLiteral("compositor_ps_cursor.glsl"));
    const QByteArray shadowSrc = loadShaderSource(QStringLiteral("compositor_ps_shadow.glsl"));
    const QByteArray clickSrc = loadShaderSource(QStringLiteral("compositor_ps_click_effect.glsl"));
    const QByteArray rippleSrc = loadShaderSource(QStringLiteral("compositor_ps_ripple.glsl"));
    for (const QByteArray *src : std::initializer_list<const QByteArray *>{&rgbaSrc, &nv12Src, &cursorSrc, &shadowSrc,
                                  &clickSrc, &rippleSrc}) {
        if (src->isEmpty()) {
            qWarning() << "[GL] 合成器着色器文件缺失";
            return false;
        }
    }

    bool ok = true;
    for (int mode = 0; mode < 3; ++mode) {
        rgba[mode] = link("RGBA", commonWithBlurMode(mode) + rgbaSrc, ok);
        nv12[mode] = link("NV12", commonWithBlurMode(mode) + nv12Src, ok);
    }
    // PLAIN_LAYER goes after the common head and so after #version; the blur mode is 0 since this
    // variant does not blur.
    nv12Plain = link("NV12", commonWithBlurMode(0) + "#define PLAIN_LAYER 1\n" + nv12Src, ok);
    cursor = link("Cursor", m_common + cursorSrc, ok);
    shadow = link("Shadow", m_common + shadowSrc, ok);
    // These two are compiled without the common head, so anything they need from it has to be in
    // their own files.
    clickEffect = link("ClickEffect", clickSrc, ok);
    ripple = link("Ripple", rippleSrc, ok);
    return ok && f->glGetError() == GL_NO_ERROR;
}

bool GLCompositorPrograms::createNv12Programs()
{
    const QByteArray ySrc = loadShaderSource(QStringLiteral("bgra_to_y.glsl"));
    const QByteArray uvSrc = loadShaderSource(QStringLiteral("bgra_to_uv.glsl"));
    if (ySrc.isEmpty() || uvSrc.isEmpty()) {
        qWarning() << "[GL] BGRA->NV12 着色器文件缺失";
        return false;
    }
    bool ok = true;
    bgraToY = link("BGRA->Y", ySrc, ok);
    bgraToUV = link("BGRA->UV", uvSrc, ok);
    if (ok)
        qDebug() << "[GL] BGRA->NV12 shader 已创建";
    return ok;
}

// m_vao doubles as the "built" flag: clearing it lets createQuad() build everything again, and
// makes a second destroy() skip the deletes.
void GLCompositorPrograms::destroy(QOpenGLExtraFunctions *f)
{
    forEachProgram([](QOpenGLShaderProgram *&p) { delete p; p = nullptr; });
    if (m_vao) {
        f->glDeleteVertexArrays(1, &m_vao);
        f->glDeleteBuffers(1, &m_vbo);
        f->glDeleteBuffers(1, &m_ibo);
        f->glDeleteBuffers(4, m_ubo);
        m_vao = m_vbo = m_ibo = 0;
    }
}

// Indexed uniform bindings belong to the context, not to the vertex array, so they are set again
// in case other code has changed them.
void GLCompositorPrograms::bindQuad(QOpenGLExtraFunctions *f) const
{
    f->glBindVertexArray(m_vao);
    for (int i = 0; i < 4; ++i)
        f->glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(i), m_ubo[i]);
}

// `binding` picks the buffer as an index into m_ubo. The buffer stays attached to its indexed
// binding point; just the general target is unbound afterwards.
void GLCompositorPrograms::upload(QOpenGLExtraFunctions *f, UniformBinding binding, const void *data, int size) const
{
    f->glBindBuffer(GL_UNIFORM_BUFFER, m_ubo[binding]);
    // Orphan the old storage so a draw still reading it never stalls this write.
    f->glBufferData(GL_UNIFORM_BUFFER, size, data, GL_DYNAMIC_DRAW);
    f->glBindBuffer(GL_UNIFORM_BUFFER, 0);
}
