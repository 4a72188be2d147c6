#include "COrvaneApplication.h"
#include "EditorCommandLine.h"
#include "LogFiles.h"
#include "NaroSettings.h"
#include "NativeEventFilter.h"
#include "ProgramSetup.h"
#include "ProjectInstance.h"

#include <QDebug>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQmlContext>

namespace {
enum ExitCode {
    kAnotherEditorForProject = 1,
    kNoProjectGiven = 2,
    kProjectMissing = 3,
};
} // namespace

int main(int argc, char *argv[])
{
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    qInstallMessageHandler(logMessageHandler);
    ProgramSetup::prepareGraphics();

    COrvaneApplication app(argc, argv);
    // The same names as the recorder: both programs share settings, history and lock folders.
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0"));

    auto *nativeEventFilter = new NativeEventFilter(&app);
    app.installNativeEventFilter(nativeEventFilter);

    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 0; i < arguments.size(); ++i)
        qDebug().noquote() << QStringLiteral("arg[%1]=%2").arg(i).arg(arguments.at(i));

    const EditorCommandLine commandLine = EditorCommandLine::parse(app);
    NaroSettings *settings = NaroSettings::instance();
    settings->setZonDebug(commandLine.debug);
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

    int exitCode = 0;
    {
        QQmlApplicationEngine engine;
        loadIconFonts();
        ProgramSetup::addQmlImportPaths(engine);
        const QUrl rootUrl(QStringLiteral("qrc:/qml/main.qml"));

        QQmlContext *context = engine.rootContext();
        context->setContextProperty(QStringLiteral("gNaroSettings"), settings);
        ProgramSetup::startUsageEvents(*settings, engine);
        QObject::connect(settings, &NaroSettings::currentLanguageCodeChanged, &engine, &QQmlEngine::retranslate);
        context->setContextProperty(QStringLiteral("projectPath"), commandLine.projectPath);
        context->setContextProperty(QStringLiteral("ZON_DEBUG"), commandLine.debug);

        ProgramSetup::exitWhenRootFails(engine, rootUrl);
        engine.load(rootUrl);
        exitCode = QApplication::exec();
    }
    qDebug() << "RecorderEditUI exited with code:" << exitCode;
    return exitCode;
}
