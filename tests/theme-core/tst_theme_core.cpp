// Runs the QML tests of the component library (the theme core's qml/theme/ by default, another
// folder with -input) with the fonts registered the way the programs register them. The controls'
// tests build the same runner with their own folder and output subfolder.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>

#ifndef VELREC_TEST_OUTPUT_SUBDIR
#define VELREC_TEST_OUTPUT_SUBDIR "theme-core"
#endif

extern void qml_register_types_VelRecorderUtilsUI();

class ThemeTestSetup : public QObject
{
    Q_OBJECT

public:
    ThemeTestSetup()
    {
        // Links the component library in, so its resources (the Inter faces) are there before
        // any QML runs, as in the programs once the module is imported.
        volatile auto registration = &qml_register_types_VelRecorderUtilsUI;
        Q_UNUSED(registration);
    }

public slots:
    void applicationAvailable()
    {
        registerFont(QStringLiteral(VELREC_RESOURCES_DIR "/iconfont.ttf"));
        for (const char *face : {"Bold", "Medium", "SemiBold"})
            registerFont(QStringLiteral(":/VelRecorderUtilsUI/fonts/Inter-%1.ttf").arg(QLatin1String(face)));
        writeFixtures();
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral(VELREC_QML_DIR));
        // A run of the same screens under other conditions (a scaled screen) keeps its pictures
        // apart from the plain run's.
        const QString outputDir = qEnvironmentVariable("VELREC_TEST_OUTPUT_DIR", QDir::tempPath())
            + QLatin1Char('/')
            + qEnvironmentVariable("VELREC_TEST_OUTPUT_VARIANT", QStringLiteral(VELREC_TEST_OUTPUT_SUBDIR));
        QDir().mkpath(outputDir);
        engine->rootContext()->setContextProperty(QStringLiteral("testOutputDir"), outputDir);
        engine->rootContext()->setContextProperty(QStringLiteral("fixtureDir"), m_fixtures.path());
    }

private:
    static void registerFont(const QString &path)
    {
        if (QFontDatabase::addApplicationFont(path) < 0)
            qFatal("cannot register the font %s", qPrintable(path));
    }

    static void writeImage(const QString &path, const QSize &size, const QColor &color)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        if (!image.save(path, "PNG"))
            qFatal("cannot write %s", qPrintable(path));
    }

    // Pictures the tests show: one per look state, and names that need percent-encoding.
    void writeFixtures()
    {
        const QDir dir(m_fixtures.path());
        writeImage(dir.filePath(QStringLiteral("red.png")), {100, 60}, Qt::red);
        writeImage(dir.filePath(QStringLiteral("square.png")), {96, 96}, QColor("#3B76FF"));
        writeImage(dir.filePath(QStringLiteral("normal.png")), {8, 8}, Qt::white);
        writeImage(dir.filePath(QStringLiteral("hover.png")), {8, 8}, Qt::gray);
        writeImage(dir.filePath(QStringLiteral("press.png")), {8, 8}, Qt::black);
        writeImage(dir.filePath(QStringLiteral("disable.png")), {8, 8}, Qt::lightGray);
        dir.mkpath(QStringLiteral("dir é #1"));
        for (const QString &name : {QStringLiteral("a b.png"), QStringLiteral("100%.png"),
                                    QStringLiteral("#hash.png"), QStringLiteral("café.png"),
                                    QStringLiteral("dir é #1/x%20y.png")})
            writeImage(dir.filePath(name), {8, 8}, Qt::green);
    }

    QTemporaryDir m_fixtures;
};

#ifdef VELREC_TEST_WIDGETS_APPLICATION
#include <QApplication>

// Qt Charts draws through the graphics view, which needs a QApplication; the runner takes the
// application that exists.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ThemeTestSetup setup;
    return quick_test_main_with_setup(argc, argv, "theme_core", QUICK_TEST_SOURCE_DIR, &setup);
}
#else
QUICK_TEST_MAIN_WITH_SETUP(theme_core, ThemeTestSetup)
#endif

#include "tst_theme_core.moc"
