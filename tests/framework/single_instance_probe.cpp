// Takes the single-instance lock of the key given as argument and prints what happened:
// "another" (and exits 1) when another process holds it, else "running", then "woken" each
// time a later start wakes it. Ends on SIGTERM.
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
    std::printf("running %s\n", qPrintable(app.lockFilePath()));
    std::fflush(stdout);
    QObject::connect(&app, &COrvaneApplication::showActionDeskSignal, [] {
        std::printf("woken\n");
        std::fflush(stdout);
    });
    QObject::connect(&filter, &NativeEventFilter::systemShutdownRequested, [] {
        std::printf("shutdown\n");
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}
