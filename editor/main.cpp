#include "COrvaneApplication.h"
#include "CrashHandler.h"
#include "EditorCommandLine.h"
#include "EditorQmlContext.h"
#include "LoadingSplash.h"
#include "LogFiles.h"
#include "NaroSettings.h"
#include "NativeEventFilter.h"
#include "ProgramSetup.h"
#include "ProjectInstance.h"
#include "QmlCompileAhead.h"
#include "RecordServiceClient.h"
#include "StartupTrace.h"
#include "editing/OrvaneEditor.h"
#include "frames/FrameData.h"
#include "images/OrvaneImageProvider.h"
#include "undo/UndoManager.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QResource>
#include <QUuid>

#include <functional>

namespace {
// Crashes during start-up are covered too: the handler is in place before main runs.
const bool g_crashHandlerInstalled = [] {
    CrashHandler::install("Edit");
    return CrashHandler::isInstalled();
}();

bool reportEveryCrash(void *)
{
    return true;
}

enum ExitCode {
    kAnotherEditorForProject = 1,
    kNoProjectGiven = 2,
    kProjectMissing = 3,
};

void registerImagePack()
{
    const QString pack = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/OrvaneImageRes.rcc");
    if (QFileInfo::exists(pack) && !QResource::registerResource(pack))
        qDebug() << "registerResource Error" << pack;
}

// Before the event loop runs the project opens on this thread; the splash is drawn once first.
// `whileOpening` runs behind the drawn splash, before the open; it starts work of other threads
// that goes on during the open.
bool openProjectBehindSplash(OrvaneEditor &editor, const QString &projectPath,
                             const std::function<void()> &whileOpening)
{
    LoadingSplash splash;
    StartupTrace::mark("editor facade");
    splash.show();
    splash.startTurning();
    QCoreApplication::processEvents();
    if (editor.isProjectOpen())
        editor.closeProject();
    StartupTrace::mark("splash shown");
    whileOpening();
    const bool opened = editor.openProject(projectPath);
    StartupTrace::mark("project opened");
    splash.stopTurning();
    splash.close();
    return opened;
}
} // namespace

int main(int argc, char *argv[])
{
    StartupTrace::mark("main");
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    CrashHandler::setVetoCallback(reportEveryCrash, nullptr);
    qInstallMessageHandler(logMessageHandler);
    ProgramSetup::prepareGraphics();
    // The application object makes the program folder current; a relative project path means
    // the folder the editor was started from.
    const QString launchFolder = QDir::currentPath();

    COrvaneApplication app(argc, argv);
    StartupTrace::mark("application object");
    CrashHandler::setRunTimerStart(app.runTimer().msecsSinceReference());
    // The same names as the recorder: both programs share settings, history and lock folders.
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0"));

    auto *nativeEventFilter = new NativeEventFilter(&app);
    app.installNativeEventFilter(nativeEventFilter);

    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 0; i < arguments.size(); ++i)
        qDebug().noquote() << QStringLiteral("arg[%1]=%2").arg(i).arg(arguments.at(i));

    const EditorCommandLine commandLine = EditorCommandLine::parse(app, launchFolder);
    if (commandLine.projectPath.isEmpty()) {
        qWarning() << "No project file specified.";
        return kNoProjectGiven;
    }
    const QFileInfo projectFile(commandLine.projectPath);
    if (!projectFile.exists() || projectFile.isDir()) {
        qWarning() << "Project file does not exist:" << commandLine.projectPath;
        return kProjectMissing;
    }

    // One editor per project file, however its path is spelled; the recorder's probe of a
    // project derives the same lock.
    app.checkSingleInstance(ProjectInstance::lockKey(commandLine.projectPath));
    if (app.anotherInstanceRunning()) {
        qWarning() << "Another instance is already running for project:" << commandLine.projectPath;
        return kAnotherEditorForProject;
    }

    StartupTrace::mark("project lock");
    UndoManager *undoManager = UndoManager::instance();
    auto *recordClient = new RecordServiceClient(&app);
    if (recordClient->connectToServer(commandLine.serverUrl))
        recordClient->registerAsClient(QUuid::createUuid().toString(QUuid::WithoutBraces), commandLine.projectPath);

    NaroSettings *settings = NaroSettings::instance();
    int exitCode = 0;
    {
        QQmlApplicationEngine engine;
        StartupTrace::mark("qml engine");
        loadIconFonts();
        registerImagePack();
        ProgramSetup::startUsageEvents(*settings, engine);
        engine.addImageProvider(QStringLiteral("orvane"), new OrvaneImageProvider);
        ProgramSetup::addQmlImportPaths(engine);

        const EditorQmlContext qmlContext { undoManager, recordClient, commandLine.projectPath, settings,
                                            commandLine.debug };
        qmlContext.install(engine);

        StartupTrace::mark("context");
        auto *editor = new OrvaneEditor(&app);
        EditorQmlContext::registerSingletons(editor, &app);
        // Nothing of the window is created before the open has finished; its documents compile
        // meanwhile. The right panel loads its subtitle page by its address.
        const QUrl rootUrl(QStringLiteral("qrc:/qml/main.qml"));
        QmlCompileAhead compileAhead(engine);
        const bool opened = openProjectBehindSplash(*editor, commandLine.projectPath, [&] {
            compileAhead.importModules(QUrl(QStringLiteral("qrc:/qml/EditorImports.qml")));
            compileAhead.start({ rootUrl, QUrl(QStringLiteral("qrc:/qml/Subtitle/SubtitleSettingPanel.qml")) });
        });
        EditorQmlContext::setProjectOpened(engine, opened);

        ProgramSetup::exitWhenRootFails(engine, rootUrl);
        QObject::connect(settings, &NaroSettings::currentLanguageCodeChanged, &engine, &QQmlEngine::retranslate);
        engine.load(rootUrl);
        StartupTrace::mark("root loaded");
        StartupTrace::markFirstFrame(engine);
        if (StartupTrace::enabled())
            QObject::connect(editor, &OrvaneEditor::updateFrame, editor, [] { StartupTrace::mark("composed frame"); });
        exitCode = QApplication::exec();
    }
    // Leaves the recorder's service while the application object can still carry the call.
    delete recordClient;
    qDebug() << "RecorderEditUI exited with code:" << exitCode;
    return exitCode;
}
