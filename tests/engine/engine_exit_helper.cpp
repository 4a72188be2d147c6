// The recorder's last moments: an engine that records (taskbar hidden) until "quit" arrives on
// standard input, then is deleted the way the program deletes it at exit, mid-recording.
// Prints "recording" once the recording runs and "zoom" once a click has opened a zoom event.
#include "engine/OrvaneEngine.h"
#include "recording/ZoomEventTracker.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvoli"));
    QCoreApplication::setApplicationName(QStringLiteral("Recorder"));
    if (argc < 2)
        return 64;
    auto *engine = new OrvaneEngine;
    if (!engine->isInitialized())
        return 2;
    engine->setRecordOutputDir(QString::fromLocal8Bit(argv[1]));
    engine->setHideTaskbarOnRecord(true);
    engine->setRecordFps(30);
    if (!engine->addScreenLayer(0, QStringLiteral("Screen 1")))
        return 3;
    if (!engine->startRecord())
        return 4;
    std::puts("recording");
    std::fflush(stdout);

    QTimer zoomWatch;
    zoomWatch.setInterval(5);
    QObject::connect(&zoomWatch, &QTimer::timeout, [&] {
        if (!engine->zoomEventTracker()->isZoomActive())
            return;
        zoomWatch.stop();
        std::puts("zoom");
        std::fflush(stdout);
    });
    zoomWatch.start();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0 || std::strncmp(buffer, "quit", 4) == 0) {
            input.setEnabled(false);
            zoomWatch.stop();
            delete engine;
            app.quit();
        }
    });
    return app.exec();
}
