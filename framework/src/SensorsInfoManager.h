#pragma once

#include "AnalyticsSettings.h"

#include <QString>

#include <memory>

class SensorsClient;

// The analytics set-up of a process: server address, distinct id, CA file, super properties and
// the install profile, done once on the thread that initialises the usage events.
class SensorsInfoManager
{
public:
    SensorsInfoManager(const QString &oem, const QString &build, const QString &configPath,
                       const AnalyticsSettings &settings);
    ~SensorsInfoManager();

    std::shared_ptr<SensorsClient> client() const { return m_client; }
    // Flushes what is staged (unless skipped) and ends the client; runnables that still hold
    // it afterwards find it shut down and send nothing.
    void shutdown(bool flush);

    static QString osVersionText();
    static QString dataFolder();
    // A folder beside the program that holds "cacert.pem", or empty for the system's store.
    static QString caFolder();
    static QString resolveConfigPath(const QString &configPath);
    QString loadDistinctId() const;

    QString stagingFile;
    QString serverUrl;
    QString distinctId;
    int maxStagingRecords = 200;
    bool isLoginId = false;

private:
    AnalyticsSettings m_settings;
    std::shared_ptr<SensorsClient> m_client;
};

// The value of key in [group] of a simple INI file (both compared without case), or empty.
QString readIniValue(const QString &path, const QString &group, const QString &key);
