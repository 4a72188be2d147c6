/*
 * Checks where loadShaderSource finds shader text: compiled-in Qt resources first, then a shaders
 * folder next to the executable. Order matters in main, which calls the loader twice before any
 * QCoreApplication exists and keeps the results and captured log messages in file-level globals.
 * The first test slot judges those globals later, once QTest is running. The other slots call the
 * loader directly with the application alive, writing temporary files into the folder where a case
 * needs them.
 */
#include "gpu/ShaderLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

// Results gathered before the application object exists.
static QByteArray g_resourceWithoutApp;
static QByteArray g_missingWithoutApp;
static QStringList g_messagesWithoutApp;

static void collect(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    g_messagesWithoutApp << msg;
}

class TestShaderLoader : public QObject
{
    Q_OBJECT

private:
    // Needs a live QCoreApplication, so it is called from the test slots and not from the early
    // phase in main.
    QString shadersDir() const { return QCoreApplication::applicationDirPath() + QStringLiteral("/shaders"); }

    // The file is closed when the local QFile goes out of scope, so the content is on disk before
    // the caller invokes the loader.
    void writeBeside(const QString &name, const QByteArray &content)
    {
        QDir().mkpath(shadersDir());
        QFile file(shadersDir() + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

private slots:
    // QTest runs this after each test slot, even a failed one, so an override written by one case
    // cannot affect the next. Removing a file that was not created simply returns false.
    void cleanup()
    {
        for (const char *name : {"compositor_vs.glsl", "tst_only_beside.glsl"})
            QFile::remove(shadersDir() + QLatin1Char('/') + QLatin1String(name));
    }

    void withoutApplicationOnlyTheResourceIsTried()
    {
        QVERIFY(g_resourceWithoutApp.contains("void main()"));
        QVERIFY(g_missingWithoutApp.isEmpty());
        QCOMPARE(g_messagesWithoutApp.size(), 1);
        const QString warning = g_messagesWithoutApp.first();
        QVERIFY2(warning.startsWith(QStringLiteral("loadShaderSource: 无法加载 \"nope.glsl\" 尝试路径:")),
                 qPrintable(warning));
        // A second candidate path would raise the count to 3, so 2 shows that no folder path was
        // tried.
        QCOMPARE(warning.count(QStringLiteral("nope.glsl")), 2); // the name, then one candidate
        QVERIFY(warning.contains(QStringLiteral(":/velrecorder_core/src/shaders/nope.glsl")));
    }

    void resourceWinsOverTheFolderBesideTheProgram()
    {
        writeBeside(QStringLiteral("compositor_vs.glsl"), "// a local override\n");
        const QByteArray source = loadShaderSource(QStringLiteral("compositor_vs.glsl"));
        QVERIFY(source.contains("gl_Position"));
        QVERIFY(!source.contains("local override"));
    }

    void folderBesideTheProgramFillsAMissingResource()
    {
        writeBeside(QStringLiteral("tst_only_beside.glsl"), "void main() {}\n");
        QCOMPARE(loadShaderSource(QStringLiteral("tst_only_beside.glsl")), QByteArray("void main() {}\n"));
    }

    void missingEverywhereWarnsWithBothPaths()
    {
        const QString beside = shadersDir() + QStringLiteral("/absent.glsl");
        // Must be registered before the call; the test fails if the warning never arrives. The
        // anchored pattern fixes the order, resource path first, and the folder path is escaped
        // because it may contain regex characters such as dots.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^loadShaderSource: 无法加载 \"absent.glsl\" 尝试路径: "
                                                               "QList\\(\":/velrecorder_core/src/shaders/absent.glsl\", \"")
                                                + QRegularExpression::escape(beside) + QStringLiteral("\"\\)$")));
        QVERIFY(loadShaderSource(QStringLiteral("absent.glsl")).isEmpty());
    }

    void everyShaderFileIsInTheResources()
    {
        for (const char *name : {"compositor_common.glsl", "compositor_vs.glsl", "compositor_ps_rgba.glsl",
                                 "compositor_ps_nv12.glsl", "compositor_ps_cursor.glsl", "compositor_ps_shadow.glsl",
                                 "compositor_ps_click_effect.glsl", "compositor_ps_ripple.glsl", "bgra_to_y.glsl",
                                 "bgra_to_uv.glsl"}) {
            // Passing the name as the message shows which shader is absent.
            QVERIFY2(QFile::exists(QStringLiteral(":/velrecorder_core/src/shaders/") + QLatin1String(name)), name);
        }
    }
};

int main(int argc, char **argv)
{
    QtMessageHandler previous = qInstallMessageHandler(collect);
    g_resourceWithoutApp = loadShaderSource(QStringLiteral("compositor_vs.glsl"));
    g_missingWithoutApp = loadShaderSource(QStringLiteral("nope.glsl"));
    // Restored before QTest starts, so later messages reach its own handling and the captured list
    // stays at the early ones.
    qInstallMessageHandler(previous);

    QCoreApplication app(argc, argv);
    TestShaderLoader test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shader_loader.moc"
