// Takes the single-instance lock of the key given as argument and prints what happened:
// "another" (and exits 1) when another process holds it, else "running" with the lock file and
// the server's name (tab-separated), then "woken" each time a later start wakes it. Ends on
// SIGTERM. With "busy-start" as second argument it handles events outside the event loop, as a
// start-up behind a splash does, until the SIGTERM has been seen, and only then runs the loop.
#include "COrvaneApplication.h"
#include "NativeEventFilter.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    COrvaneApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    NativeEventFilter filter;
    app.installNativeEventFilter(&filter);

    app.checkSingleInstance(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    if (app.anotherInstanceRunning()) {
        std::printf("another\n");
        return 1;
    }
    std::printf("running %s\t%s\n", qPrintable(app.lockFilePath()), qPrintable(app.serverName()));
    std::fflush(stdout);
    QObject::connect(&app, &COrvaneApplication::showActionDeskSignal, [] {
        std::printf("woken\n");
        std::fflush(stdout);
    });
    bool shutdown = false;
    QObject::connect(&filter, &NativeEventFilter::systemShutdownRequested, [&shutdown] {
        shutdown = true;
        std::printf("shutdown\n");
        std::fflush(stdout);
    });
    if (argc > 2 && qstrcmp(argv[2], "busy-start") == 0) {
        while (!shutdown)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return QCoreApplication::exec();
}
