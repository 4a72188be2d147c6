#pragma once

#include "AnalyticsSettings.h"
#include "IInfoEvent.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <memory>

class SensorsInfoManager;

// The usage-event facade of a process. Every call copies its arguments into a runnable on a
// pool of exactly one thread, so calls return at once and events leave in call order.
class InfoEvent : public QObject, public IInfoEvent
{
    Q_OBJECT
    Q_INTERFACES(IInfoEvent)
public:
    static InfoEvent *instance();
    // The process's facade when instance() has been called, else null; for the exit path,
    // which must not create one.
    static InfoEvent *existingInstance();

    explicit InfoEvent(QObject *parent = nullptr);
    ~InfoEvent() override;

    // Reads the analytics settings from the process's settings object.
    void initialize(const QString &oem, const QString &build, const QString &configPath) override;
    void initialize(const QString &oem, const QString &build, const QString &configPath,
                    const AnalyticsSettings &settings);

    Q_INVOKABLE void sendInfo(const QString &window, const QString &activity, const QVariantMap &attributeMap = {},
                              const QString &source = {}) override;
    Q_INVOKABLE void sendInfoEx(const QString &window, const QString &activity, const QVariantMap &attributeMap = {},
                                const QString &source = {}) override;
    Q_INVOKABLE void profileIncrement(const QString &name, int value) override;
    bool waitForDone(int msecs) override;
    bool isInitialized() const override { return initialized; }

    // The end of the process's usage events: refuses new ones, waits for the queued ones up to
    // msecs, then ends the analytics client. A runnable still running after the wait finds the
    // client shut down and sends nothing. Safe to call more than once.
    void shutdown(int msecs);

private:
    struct AliyunInfoManager
    {
        QString oem;
        QString build;
    };
    bool accepts();

    QThreadPool pool;
    QString oem;
    QString build;
    QString configPath;
    std::unique_ptr<SensorsInfoManager> sensorsManager;
    std::unique_ptr<AliyunInfoManager> aliyunManager;
    bool initialized = false;
    AnalyticsSettings m_settings;
    std::atomic_bool m_accepting{true};
};
