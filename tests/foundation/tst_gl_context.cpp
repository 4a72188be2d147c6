// An OpenGL 3.3 core context under the test X server draws with a shader into a framebuffer
// and reads the pixels back: the ground the compositor stands on.
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QtTest>

// Creates a context on an offscreen surface, clears a small framebuffer to blue, draws an orange
// quad over its left half and reads one pixel from each side. The requested format is set up once,
// in initTestCase, and used for both surface and context. Each step needs the one before it, so a
// failed check ends the test at the stage that broke.
class TestGlContext : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void drawsAndReadsBackKnownPixels();

private:
    QSurfaceFormat m_format;
};

// Qt Test calls this slot by its name, once, before the first test.
void TestGlContext::initTestCase()
{
    m_format.setRenderableType(QSurfaceFormat::OpenGL);
    m_format.setVersion(3, 3);
    m_format.setProfile(QSurfaceFormat::CoreProfile);
}

void TestGlContext::drawsAndReadsBackKnownPixels()
{
    QOffscreenSurface surface;
    surface.setFormat(m_format);
    surface.create();
    QVERIFY(surface.isValid());

    QOpenGLContext context;
    context.setFormat(m_format);
    QVERIFY2(context.create(), "no OpenGL context");
    QVERIFY(context.makeCurrent(&surface));
    const QSurfaceFormat actual = context.format();
    // create() can succeed with a different format from the one requested, so the version and
    // profile are checked on the context itself.
    QVERIFY2(actual.version() >= qMakePair(3, 3), "context below OpenGL 3.3");
    QCOMPARE(actual.profile(), QSurfaceFormat::CoreProfile);
    auto *gl = context.extraFunctions();
    qInfo() << "GL_RENDERER" << reinterpret_cast<const char *>(gl->glGetString(GL_RENDERER));

    QOpenGLFramebufferObject fbo(64, 32);
    QVERIFY(fbo.bind());
    gl->glViewport(0, 0, 64, 32);
    gl->glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);

    // A quad over the left half, coloured by a uniform: proves compile, link and draw.
    QOpenGLShaderProgram program;
    // The corners come from gl_VertexID, so no vertex buffer is needed. Their x runs from -1 to 0,
    // which is columns 0 to 31 of the 64.
    QVERIFY(program.addShaderFromSourceCode(QOpenGLShader::Vertex,
        "#version 330 core\n"
        "const vec2 corners[4] = vec2[](vec2(-1,-1), vec2(0,-1), vec2(-1,1), vec2(0,1));\n"
        "void main() { gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0); }\n"));
    QVERIFY(program.addShaderFromSourceCode(QOpenGLShader::Fragment,
        "#version 330 core\n"
        "uniform vec4 colour;\n"
        "out vec4 fragColour;\n"
        "void main() { fragColour = colour; }\n"));
    QVERIFY2(program.link(), qPrintable(program.log()));
    // A core profile refuses to draw without a bound vertex array object, even an empty one.
    QOpenGLVertexArrayObject vao;
    QVERIFY(vao.create());
    vao.bind();
    program.bind();
    program.setUniformValue("colour", QVector4D(1.0f, 0.5f, 0.0f, 1.0f));
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    unsigned char left[4] = {};
    unsigned char right[4] = {};
    // Column 10 lies inside the quad; column 50 lies outside and must still show the clear colour.
    gl->glReadPixels(10, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
    gl->glReadPixels(50, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
    QCOMPARE(gl->glGetError(), GLenum(GL_NO_ERROR));

    QCOMPARE(int(left[0]), 255);
    // Half of 255 is 127.5, so a driver may round to 127 or 128.
    QVERIFY(qAbs(int(left[1]) - 128) <= 1);
    QCOMPARE(int(left[2]), 0);
    QCOMPARE(int(right[0]), 0);
    QCOMPARE(int(right[1]), 0);
    QCOMPARE(int(right[2]), 255);
    fbo.release();
    context.doneCurrent();
}

QTEST_MAIN(TestGlContext)
#include "tst_gl_context.moc"
