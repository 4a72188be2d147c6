// The peer of the recorder's start: the least a Qt Quick program does to show one window.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nimport QtQuick.Window\n"
                    "Window { width: 720; height: 480; visible: true; color: \"#FFFFFF\"; title: \"peer\" }");
    return engine.rootObjects().isEmpty() ? 1 : QGuiApplication::exec();
}
