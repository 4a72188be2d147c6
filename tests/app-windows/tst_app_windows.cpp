// Runs the application windows' QML tests (qml/) with the program's settings object, a recorder
// of usage events, the file manager on a private session bus, the stub editor beside this
// program and the fonts registered as the programs register them. With "--about-child KEYS"
// it is instead the child process that shows the About window and types KEYS into it.
#include "AppWindowsTestSupport.h"
#include "../support/ProgramFonts.h"
#include "CrashHandler.h"
#include "NaroSettings.h"
#include "UsageEventRecorder.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QtQuickTest/quicktest.h>

extern void qml_register_types_VelRecorderUtilsUI();

namespace {

void setApplicationNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0"));
}

void registerFonts()
{
    VelRecTest::registerProgramFonts(QStringLiteral(VELREC_RESOURCES_DIR "/iconfont.ttf"));
}

// The About window in this process; each letter of `keys` is one key press ("X": a key that
// does not count). The process quits on the event loop's next passes unless it crashed first.
int runAboutChild(int argc, char **argv)
{
    // As the programs do: a crash goes to the dump writer and the report program beside us.
    CrashHandler::install("Record");
    QGuiApplication app(argc, argv);
    setApplicationNames();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(VELREC_QML_DIR));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/VelRecorderUtilsUI/SettingsModule/AboutWindow.qml")));
    std::unique_ptr<QObject> object(component.create());
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    if (!window) {
        qCritical("%s", qPrintable(component.errorString()));
        return 2;
    }
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return 3;
    const QHash<QChar, Qt::Key> keys{{'U', Qt::Key_Up}, {'D', Qt::Key_Down}, {'L', Qt::Key_Left},
                                     {'R', Qt::Key_Right}, {'B', Qt::Key_B}, {'A', Qt::Key_A}, {'X', Qt::Key_Z}};
    for (const QChar letter : QString::fromLatin1(argv[2]))
        QTest::keyClick(window, keys.value(letter, Qt::Key_Z));
    // The crash is posted for the next pass of the loop, ahead of this quit.
    QTimer::singleShot(0, &app, [&app] { QTimer::singleShot(0, &app, &QCoreApplication::quit); });
    return app.exec();
}

} // namespace

class AppWindowsSetup : public QObject
{
    Q_OBJECT

public:
    AppWindowsSetup()
    {
        // Links the component library in, so its resources are there before any QML runs.
        volatile auto registration = &qml_register_types_VelRecorderUtilsUI;
        Q_UNUSED(registration);
    }

public slots:
    void applicationAvailable()
    {
        setApplicationNames();
        registerFonts();
        const QString problem = m_support.startFileManager();
        if (!problem.isEmpty())
            qFatal("%s", qPrintable(problem));
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral(VELREC_QML_DIR));
        NaroSettings *settings = NaroSettings::instance();
        // As in the programs: a language switch retranslates every open window in place.
        connect(settings, &NaroSettings::currentLanguageCodeChanged, engine, &QQmlEngine::retranslate,
                Qt::UniqueConnection);
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("gNaroSettings"), settings);
        context->setContextProperty(QStringLiteral("gOrvaneInfoEvent"), &m_events);
        context->setContextProperty(QStringLiteral("testSupport"), &m_support);
    }

private:
    UsageEventRecorder m_events;
    AppWindowsTestSupport m_support;
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--about-child") == 0)
        return runAboutChild(argc, argv);
    // The stub editor beside this program writes its starts there (the test's own TMPDIR).
    if (qEnvironmentVariableIsEmpty("VELREC_STUB_EDITOR_LOG"))
        qputenv("VELREC_STUB_EDITOR_LOG", QDir::temp().filePath(QStringLiteral("editor-starts.log")).toLocal8Bit());
    QGuiApplication app(argc, argv);
    AppWindowsSetup setup;
    return quick_test_main_with_setup(argc, argv, "app_windows", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "tst_app_windows.moc"
