/*
 * Turns usage events into runnables and queues them on a thread pool, so the caller does not wait
 * for the sending. initialize() has to come first, as it builds the two managers; sendInfo(),
 * sendInfoEx() and profileIncrement() pass through accepts(), which drops events before that and
 * after shutdown(). shutdown() closes the intake, gives queued work a limited time and then ends
 * the sensors manager.
 */
#include "InfoEvent.h"

#include "AliyunInfo.h"
#include "NaroSettings.h"
#include "SensorsInfo.h"
#include "SensorsInfoIncrement.h"
#include "SensorsInfoManager.h"

#include <QDebug>

namespace {
// Null until instance() has run and again after that object is gone, so existingInstance() can
// look without creating one.
std::atomic<InfoEvent *> createdInstance{nullptr};
}

InfoEvent *InfoEvent::instance()
{
    static InfoEvent event;
    createdInstance = &event;
    return &event;
}

InfoEvent *InfoEvent::existingInstance()
{
    return createdInstance.load();
}

InfoEvent::InfoEvent(QObject *parent)
    : QObject(parent)
{
    // A single thread runs the events one after another in the order they were queued.
    pool.setMaxThreadCount(1);
    qDebug() << "[InfoEvent] Created";
}

InfoEvent::~InfoEvent()
{
    shutdown(0);
    if (aliyunManager) {
        qDebug() << "[AliyunInfoManager] Destroyed";
        aliyunManager.reset();
    }
    qDebug() << "[InfoEvent] Destroyed";
    InfoEvent *self = this;
    // Clears the pointer only if it refers to this object; on a mismatch the call overwrites self,
    // hence the local copy.
    createdInstance.compare_exchange_strong(self, nullptr);
}

void InfoEvent::initialize(const QString &oem, const QString &build, const QString &configPath)
{
    // Checked here as well so that a repeated call does not read the settings again.
    if (initialized) {
        qWarning() << "[InfoEvent] Already initialized";
        return;
    }
    initialize(oem, build, configPath, AnalyticsSettings::fromSettings(*NaroSettings::instance()));
}

void InfoEvent::initialize(const QString &oem, const QString &build, const QString &configPath,
                           const AnalyticsSettings &settings)
{
    if (initialized) {
        qWarning() << "[InfoEvent] Already initialized";
        return;
    }
    this->oem = oem;
    this->build = build;
    this->configPath = configPath;
    m_settings = settings;
    sensorsManager = std::make_unique<SensorsInfoManager>(oem, build, configPath, settings);
    aliyunManager = std::make_unique<AliyunInfoManager>(AliyunInfoManager{oem, build});
    qDebug() << "[AliyunInfoManager] Initialized" << "OEM:" << oem << "Build:" << build;
    initialized = true;
    qDebug() << "[InfoEvent] Initialized" << "OEM:" << oem << "Build:" << build << "Config:" << configPath;
}

bool InfoEvent::accepts()
{
    if (!initialized) {
        qWarning() << "[InfoEvent] Not initialized, call initialize() first";
        return false;
    }
    if (!m_accepting) {
        qDebug() << "[InfoEvent] Shut down, event dropped";
        return false;
    }
    return true;
}

void InfoEvent::sendInfo(const QString &window, const QString &activity, const QVariantMap &attributeMap,
                         const QString &source)
{
    if (accepts())
        pool.start(new AliyunInfo(m_settings.senderPath, window, activity, attributeMap, source), 0);
}

void InfoEvent::sendInfoEx(const QString &window, const QString &activity, const QVariantMap &attributeMap,
                           const QString &source)
{
    if (accepts())
        pool.start(new SensorsInfo(sensorsManager->client(), window, activity, attributeMap, source), 0);
}

void InfoEvent::profileIncrement(const QString &name, int value)
{
    if (!accepts())
        return;
    qDebug() << "[InfoEvent] profileIncrement:" << name << "+" << value;
    pool.start(new SensorsInfoIncrement(sensorsManager->client(), name, value), 0);
}

bool InfoEvent::waitForDone(int msecs)
{
    return pool.waitForDone(msecs);
}

void InfoEvent::shutdown(int msecs)
{
    // New events are refused before the wait, or the queue could keep filling. The flag also turns
    // away later events, which would otherwise use sensorsManager after its reset below.
    m_accepting = false;
    const bool idle = pool.waitForDone(msecs);
    if (sensorsManager) {
        // Flushing while a runnable still uploads would only wait behind it.
        sensorsManager->shutdown(idle);
        // Left null, so a second shutdown(), such as the destructor's, skips this part.
        sensorsManager.reset();
    }
}
