#include "COrvaneApplication.h"
#include "LogFiles.h"
#include "NaroSettings.h"
#include "NativeEventFilter.h"
#include "PickingTypes.h"
#include "ProgramSetup.h"
#include "RecorderCommandLine.h"
#include "platform/DisplaySession.h"

#include <QDebug>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QWindow>

#include <cstdio>

namespace {
// Recording is impossible outside an X11 session; refuse with a reason instead of failing later.
constexpr int kUnsupportedSessionExitCode = 4;
constexpr int kAnotherInstanceExitCode = 1;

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
    qInstallMessageHandler(logMessageHandler);

    const DisplaySession::Type session = DisplaySession::detect();
    if (session != DisplaySession::Type::X11)
        return refuseSession(argc, argv, session);

    ProgramSetup::prepareGraphics();
    COrvaneApplication app(argc, argv);
    setApplicationNames();
    // Closing the home window only hides it; the tray's "Exit" ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    auto *nativeEventFilter = new NativeEventFilter(&app);
    app.installNativeEventFilter(nativeEventFilter);

    const RecorderCommandLine commandLine = RecorderCommandLine::parse(app);
    if (commandLine.debug)
        qDebug() << "ZON_DEBUG mode enabled";
    NaroSettings *settings = NaroSettings::instance();
    settings->setZonDebug(commandLine.debug);

    app.checkSingleInstance(COrvaneApplication::kDefaultLockKey);
    if (app.anotherInstanceRunning())
        return kAnotherInstanceExitCode;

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
        context->setContextProperty(QStringLiteral("ApplicationDirPath"), QCoreApplication::applicationDirPath());
        context->setContextProperty(QStringLiteral("debugMode"), false);
        context->setContextProperty(QStringLiteral("ZON_DEBUG"), commandLine.debug);

        registerPickingTypes(engine);
        ProgramSetup::exitWhenRootFails(engine, rootUrl);
        engine.load(rootUrl);
        // A second start brings the home window forward.
        QObject::connect(&app, &COrvaneApplication::showActionDeskSignal, &engine, [&engine] {
            for (QObject *root : engine.rootObjects()) {
                if (auto *window = qobject_cast<QWindow *>(root)) {
                    window->show();
                    window->raise();
                    window->requestActivate();
                }
            }
        });
        exitCode = QApplication::exec();

        app.clearAnotherInstanceRunning();
        app.releaseSingleInstance();
        qDebug() << "exit Naro:" << exitCode;
        qDebug() << "=============================================================";
    }
    return exitCode;
}
