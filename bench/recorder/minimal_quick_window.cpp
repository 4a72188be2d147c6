// The peer of the recorder's start: the least a Qt Quick program does to show one window. With
// VELREC_STARTUP_TRACE set it reports its first presented frame as the recorder does.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nimport QtQuick.Window\n"
                    "Window { width: 720; height: 480; visible: true; color: \"#FFFFFF\"; title: \"peer\" }");
    if (engine.rootObjects().isEmpty())
        return 1;
    if (std::getenv("VELREC_STARTUP_TRACE")) {
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
            static bool reported = false;
            if (!reported) {
                reported = true;
                std::fprintf(stderr, "[Startup] peer: first frame\n");
                std::fflush(stderr);
            }
        }, Qt::DirectConnection);
    }
    return QGuiApplication::exec();
}
