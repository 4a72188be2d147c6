#pragma once

#include "SensorsProperties.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>

// Our analytics client: records are staged in a local file and uploaded, gzip-compressed, as one
// JSON array per flush over HTTPS. The server's certificate is always verified, against the CA
// file when one is set, else against the system's store; plain HTTP is refused. Safe to use from
// several threads; after shutdown() every call does nothing and flush() returns false.
class SensorsClient
{
public:
    struct Options
    {
        QString stagingFile;
        QString serverUrl;
        QString distinctId;
        bool isLoginId = false;
        int maxStagingRecords = 200;
    };

    SensorsClient();
    ~SensorsClient();

    bool init(const Options &options);
    bool isInitialized() const;
    void setCaFile(const QString &caFile);
    void setRecordLogging(bool on);
    void login(const QString &loginId);
    void registerSuperProperties(const SensorsProperties &properties);
    void profileSet(const QString &name, const QString &value);
    void track(const QString &event, const SensorsProperties &properties);
    void profileIncrement(const QString &name, int value);
    // Uploads every staged record; true when none is left.
    bool flush();
    // Ends the client; an upload in progress is aborted.
    void shutdown();

    // The address as it may be logged: the query carries the project token.
    static QString urlForLog(const QString &url);
    static QByteArray gzip(const QByteArray &data);

private:
    void stage(QJsonObject record);
    bool upload(const QByteArray &body, QString &error);
    void writeStagingFile();

    mutable QMutex m_mutex;
    QMutex m_flushMutex;
    std::atomic_bool m_shutdown{false};
    bool m_initialized = false;
    bool m_recordLogging = false;
    Options m_options;
    QString m_caFile;
    QString m_loginId;
    QJsonObject m_superProperties;
    QList<QByteArray> m_staged; // one compact JSON record each, oldest first
};
