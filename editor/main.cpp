#include "EditorCommandLine.h"
#include "ProgramSetup.h"
#include "UnixSignalWatcher.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQmlContext>

namespace {
enum ExitCode {
    kNoProjectGiven = 2,
    kProjectMissing = 3,
};
}

int main(int argc, char *argv[])
{
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    ProgramSetup::prepareGraphics();

    QApplication app(argc, argv);
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    // The same names as the recorder: both programs share settings, history and lock folders.
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0"));

    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 0; i < arguments.size(); ++i)
        qDebug().noquote() << QStringLiteral("arg[%1]=%2").arg(i).arg(arguments.at(i));

    const EditorCommandLine commandLine = EditorCommandLine::parse(app);
    if (commandLine.projectPath.isEmpty()) {
        qWarning() << "No project file specified.";
        return kNoProjectGiven;
    }
    const QFileInfo projectFile(commandLine.projectPath);
    if (!projectFile.exists() || projectFile.isDir()) {
        qWarning() << "Project file does not exist:" << commandLine.projectPath;
        return kProjectMissing;
    }

    UnixSignalWatcher signalWatcher;

    int exitCode = 0;
    {
        QQmlApplicationEngine engine;
        ProgramSetup::addQmlImportPaths(engine);
        const QUrl rootUrl(QStringLiteral("qrc:/qml/main.qml"));

        QQmlContext *context = engine.rootContext();
        context->setContextProperty(QStringLiteral("projectPath"), commandLine.projectPath);
        context->setContextProperty(QStringLiteral("ZON_DEBUG"), commandLine.debug);

        ProgramSetup::exitWhenRootFails(engine, rootUrl);
        engine.load(rootUrl);
        exitCode = QApplication::exec();
    }
    qDebug() << "RecorderEditUI exited with code:" << exitCode;
    return exitCode;
}
