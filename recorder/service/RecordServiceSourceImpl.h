#pragma once

#include "rep_RecordService_source.h"

#include <QMap>
#include <QMutex>
#include <QString>

class QRemoteObjectHost;

// The recorder's side of the record service: editors register here with the project they have
// open, and every process announces changes of the recording history through it. The
// recording slots only move the service's own properties; the recorder's engine is not driven
// from here.
class RecordServiceSourceImpl : public RecordServiceSource
{
    Q_OBJECT
public:
    explicit RecordServiceSourceImpl(QObject *parent = nullptr);
    ~RecordServiceSourceImpl() override;

    // Hosts this object on a remote-objects node at hostUrl (RecordServiceAddress::url() in the programs).
    bool initHost(const QString &hostUrl);
    bool hasHost() const { return m_host != nullptr; }

    bool isRecording() const override;
    bool isPaused() const override;
    int recordDuration() const override;
    int clientCount() const override;

    Q_INVOKABLE void broadcastConfig(const QString &key, const QString &value);
    Q_INVOKABLE QString getClientProjectPath(int clientHandle) const;

public slots:
    bool startRecording() override;
    bool stopRecording() override;
    bool pauseRecording() override;
    bool resumeRecording() override;
    int registerClient(QString clientId, QString projectPath) override;
    void unregisterClient(int clientHandle) override;
    void setConfig(QString key, QString value) override;
    QString getConfig(QString key) override;
    void notifyHistoryListChanged() override;

public:
    // Each stores the value and signals only a change.
    void setIsRecording(bool isRecording);
    void setIsPaused(bool isPaused);
    void setRecordDuration(int recordDuration);
    void setClientCount(int clientCount);

signals:
    void clientRegistered(int handle, const QString &clientId, const QString &projectPath);
    void clientUnregistered(int handle);

private:
    struct Client
    {
        QString clientId;
        QString projectPath;
    };

    bool m_isRecording = false;
    bool m_isPaused = false;
    qint32 m_recordDuration = 0;
    qint32 m_clientCount = 0;
    QRemoteObjectHost *m_host = nullptr;
    QMap<qint32, Client> m_clients;
    QMap<QString, QString> m_config;
    qint32 m_nextHandle = 1;
    mutable QMutex m_mutex;
};
