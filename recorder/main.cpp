#include "ProgramSetup.h"
#include "RecorderCommandLine.h"
#include "UnixSignalWatcher.h"
#include "platform/DisplaySession.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlContext>

namespace {
// Recording is impossible outside an X11 session; refuse with a reason instead of failing later.
constexpr int kUnsupportedSessionExitCode = 4;

void setApplicationNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0"));
}

// Without an X11 display there is no GUI to start, but the command line still answers.
int refuseSession(int argc, char *argv[], DisplaySession::Type session)
{
    QCoreApplication app(argc, argv);
    setApplicationNames();
    RecorderCommandLine::parse(app);
    qCritical().noquote() << DisplaySession::unsupportedReason(session);
    return kUnsupportedSessionExitCode;
}
} // namespace

int main(int argc, char *argv[])
{
    qputenv("QML_DISABLE_DISK_CACHE", "1");

    const DisplaySession::Type session = DisplaySession::detect();
    if (session != DisplaySession::Type::X11)
        return refuseSession(argc, argv, session);

    ProgramSetup::prepareGraphics();
    QApplication app(argc, argv);
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    setApplicationNames();
    // Closing the home window only hides it; the tray's "Exit" ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    const RecorderCommandLine commandLine = RecorderCommandLine::parse(app);
    if (commandLine.debug)
        qDebug() << "ZON_DEBUG mode enabled";

    UnixSignalWatcher signalWatcher;

    int exitCode = 0;
    {
        QQmlApplicationEngine engine;
        ProgramSetup::addQmlImportPaths(engine);
        const QUrl rootUrl(QStringLiteral("qrc:/qml/main.qml"));

        QQmlContext *context = engine.rootContext();
        context->setContextProperty(QStringLiteral("ApplicationDirPath"), QCoreApplication::applicationDirPath());
        context->setContextProperty(QStringLiteral("debugMode"), false);
        context->setContextProperty(QStringLiteral("ZON_DEBUG"), commandLine.debug);

        ProgramSetup::exitWhenRootFails(engine, rootUrl);
        engine.load(rootUrl);
        exitCode = QApplication::exec();
    }

    qDebug() << "exit Naro:" << exitCode;
    qDebug() << "=============================================================";
    return exitCode;
}
