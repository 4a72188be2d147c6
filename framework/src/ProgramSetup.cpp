/*
 * Holds separate start-up steps that a program calls around the creation of its application
 * object, its engine and its first window. The graphics steps change process-wide state that Qt
 * reads later, so they have no effect on what already exists.
 */
#include "ProgramSetup.h"

#include "InfoEvent.h"
#include "NaroSettings.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace ProgramSetup {

void prepareGraphics()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

void dropDepthBuffer()
{
    if (!qEnvironmentVariableIsSet("QSG_NO_DEPTH_BUFFER"))
        qputenv("QSG_NO_DEPTH_BUFFER", "1");
}

void addQmlImportPaths(QQmlApplicationEngine &engine)
{
    const QString programDir = QCoreApplication::applicationDirPath();
    engine.addImportPath(programDir + QStringLiteral("/../Resources/qml"));
    engine.addImportPath(programDir + QStringLiteral("/qml"));
}

InfoEvent *initializeUsageEvents(NaroSettings &settings)
{
    InfoEvent *events = InfoEvent::instance();
    events->initialize(NaroSettings::readOemValue(), settings.buildNumber(),
                       QCoreApplication::applicationDirPath() + QStringLiteral("/AliyunConfig.ini"));
    return events;
}

InfoEvent *startUsageEvents(NaroSettings &settings, QQmlApplicationEngine &engine)
{
    InfoEvent *events = initializeUsageEvents(settings);
    // Set after initialize(), so QML meets an initialised object. The context does not take
    // ownership of it.
    engine.rootContext()->setContextProperty(QStringLiteral("gOrvaneInfoEvent"), events);
    return events;
}

void exitWhenRootFails(QQmlApplicationEngine &engine, const QUrl &rootUrl)
{
    // The engine can report failure inside load(), before the event loop runs, when exit() would
    // be lost. The queued connection delays the call until events are processed.
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreated, QCoreApplication::instance(),
        [rootUrl](QObject *object, const QUrl &url) {
            // The signal comes for other loaded files too; only a null object for the root URL
            // ends the program.
            if (!object && url == rootUrl)
                QCoreApplication::exit(-1);
        },
        Qt::QueuedConnection);
}

} // namespace ProgramSetup
