#include "COrvaneApplication.h"
#include "CrashHandler.h"
#include "LogFiles.h"
#include "NativeEventFilter.h"
#include "ProgramSetup.h"
#include "RecorderCommandLine.h"
#include "RecorderProgram.h"
#include "platform/DisplaySession.h"

#include <QDebug>

#include <cstdio>

namespace {
// Recording is impossible outside an X11 session; refuse with a reason instead of failing later.
constexpr int kUnsupportedSessionExitCode = 4;
constexpr int kAnotherInstanceExitCode = 1;

// Crashes during start-up are covered too: the handler is in place before main runs.
const bool g_crashHandlerInstalled = [] {
    CrashHandler::install("Record");
    return CrashHandler::isInstalled();
}();

bool reportEveryCrash(void *)
{
    return true;
}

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
    const QString reason = DisplaySession::unsupportedReason(session);
    qCritical().noquote() << reason;
    std::fprintf(stderr, "%s\n", qPrintable(reason));
    return kUnsupportedSessionExitCode;
}
} // namespace

int main(int argc, char *argv[])
{
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    CrashHandler::setVetoCallback(reportEveryCrash, nullptr);
    qInstallMessageHandler(logMessageHandler);

    const DisplaySession::Type session = DisplaySession::detect();
    if (session != DisplaySession::Type::X11)
        return refuseSession(argc, argv, session);

    ProgramSetup::prepareGraphics();
    ProgramSetup::dropDepthBuffer();
    COrvaneApplication app(argc, argv);
    CrashHandler::setRunTimerStart(app.runTimer().msecsSinceReference());
    setApplicationNames();
    // Closing the home window only hides it; the tray's "Exit" ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    auto *nativeEventFilter = new NativeEventFilter(&app);
    app.installNativeEventFilter(nativeEventFilter);

    const RecorderCommandLine commandLine = RecorderCommandLine::parse(app);
    if (commandLine.debug)
        qDebug() << "ZON_DEBUG mode enabled";

    app.checkSingleInstance(COrvaneApplication::kDefaultLockKey);
    if (app.anotherInstanceRunning())
        return kAnotherInstanceExitCode;

    RecorderProgram program(app, commandLine.debug);
    program.start();
    return program.finish(QApplication::exec());
}
