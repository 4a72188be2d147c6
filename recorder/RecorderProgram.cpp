/*
 * Brings the recorder up in a fixed order: QML engine, resources, service host, engine object,
 * registrations, root screen, tray. The names that QML uses are registered before the root loads,
 * so loading comes near the end. The record service and the engine object are given the
 * application as parent and are not deleted here, while the tray and the QML engine are owned and
 * go in reverse order of creation.
 */
#include "RecorderProgram.h"

#include "COrvaneApplication.h"
#include "LogFiles.h"
#include "NativeEventFilter.h"
#include "NaroSettings.h"
#include "ProgramSetup.h"
#include "RecordServiceAddress.h"
#include "RecorderRegistrations.h"
#include "StartupTrace.h"
#include "engine/OrvaneEngine.h"
#include "events/RecorderUsageEvents.h"
#include "images/OrvaneImageProvider.h"
#include "service/RecordServiceSourceImpl.h"
#include "tray/SystemTrayIcon.h"

#include <QDebug>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QResource>

const QUrl RecorderProgram::kRootUrl = QUrl(QStringLiteral("qrc:/qml/main.qml"));

RecorderProgram::RecorderProgram(COrvaneApplication &app, bool debug)
    : m_app(app)
    , m_debug(debug)
{
}

RecorderProgram::~RecorderProgram()
{
    // The tray was built with a pointer to the QML engine, so it goes first. After finish() both
    // pointers are already null and these resets do nothing.
    m_tray.reset();
    m_qmlEngine.reset();
}

QString RecorderProgram::imagePackPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/OrvaneImageRes.rcc");
}

bool RecorderProgram::registerImagePack(const QString &path)
{
    // A missing pack returns false without a log line, and start() ignores the result, so the
    // recorder comes up without it.
    if (!QFileInfo::exists(path))
        return false;
    if (!QResource::registerResource(path, QString())) {
        qDebug() << "registerResource Error" << path;
        return false;
    }
    return true;
}

void RecorderProgram::start()
{
    m_qmlEngine = std::make_unique<QQmlApplicationEngine>();
    QQmlApplicationEngine &qml = *m_qmlEngine;
    StartupTrace::mark("qml engine");
    loadIconFonts();
    registerImagePack(imagePackPath());

    StartupTrace::mark("fonts and image pack");
    NaroSettings *settings = NaroSettings::instance();
    ProgramSetup::initializeUsageEvents(*settings);

    StartupTrace::mark("usage events");
    // Hosted before the root screen, so an editor started from it always finds the node.
    m_recordService = new RecordServiceSourceImpl(&m_app);
    if (!m_recordService->initHost(RecordServiceAddress::url()))
        qWarning() << "Failed to initialize RecordService host";

    StartupTrace::mark("record service");
    RecorderRegistrations::addImageProvider(qml, new OrvaneImageProvider);
    ProgramSetup::addQmlImportPaths(qml);

    m_engine = new OrvaneEngine(&m_app);
    StartupTrace::mark("engine object");
    // The device lists are refreshed before the start events, which read them to report names and
    // counts.
    m_engine->refreshAvailableMicrophones();
    m_engine->refreshAvailableCameras();
    StartupTrace::mark("microphones and cameras");
    RecorderUsageEvents::sendStartEvents(m_engine);

    StartupTrace::mark("start events");
    RecorderRegistrations::registerTypes(m_engine);
    RecorderRegistrations::setContextProperties(qml, {settings, m_recordService, m_debug});
    settings->setZonDebug(m_debug);

    // Set up before load(), so that a failure during loading is not missed.
    ProgramSetup::exitWhenRootFails(qml, kRootUrl);
    QObject::connect(settings, &NaroSettings::currentLanguageCodeChanged, &qml, &QQmlEngine::retranslate);
    StartupTrace::mark("registrations");
    qml.load(kRootUrl);
    StartupTrace::mark("root loaded");
    StartupTrace::markFirstFrame(qml);

    m_tray = std::make_unique<SystemTrayIcon>(&qml, &m_app);
    StartupTrace::mark("tray");
    QObject::connect(&m_app, &COrvaneApplication::showActionDeskSignal, m_tray.get(), &SystemTrayIcon::showMainWindow);
}

int RecorderProgram::finish(int exitCode)
{
    m_app.clearAnotherInstanceRunning();
    m_app.releaseSingleInstance();
    // The duration is in whole seconds, rounded down: 59999 ms gives 59. A negative exit code
    // wraps, -1 becoming 4294967295, which exitProperties() reports as Failed.
    if (exitCode != NativeEventFilter::kSessionEndExitCode)
        RecorderUsageEvents::sendExitEvent(uint(m_app.runTimer().elapsed() / 1000), uint(exitCode));
    qDebug() << "exit Naro:" << exitCode;
    qDebug() << "=============================================================";
    m_tray.reset();
    m_qmlEngine.reset();
    return exitCode;
}
