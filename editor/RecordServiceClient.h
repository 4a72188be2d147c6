#pragma once

#include <QObject>
#include <QPointer>
#include <QRemoteObjectReplica>
#include <QString>

#include <memory>

class QRemoteObjectNode;
class QRemoteObjectPendingCallWatcher;
class RecordServiceReplica;

// The editor's side of the recorder's service: registers this editor with its project path,
// also when the service is reached only later (and again after the recorder restarts), relays
// the service's notices to QML and forwards the few commands the editor sends.
class RecordServiceClient : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool connected READ isConnected NOTIFY connectedChanged)
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    Q_PROPERTY(int recordDuration READ recordDuration NOTIFY recordDurationChanged)
    Q_PROPERTY(int clientHandle READ clientHandle NOTIFY clientHandleChanged)

public:
    explicit RecordServiceClient(QObject *parent = nullptr);
    ~RecordServiceClient() override;

    bool isConnected() const { return m_connected; }
    bool isRecording() const;
    bool isPaused() const;
    int recordDuration() const;
    int clientHandle() const { return m_clientHandle; }

    // True when the address was accepted; the service may still be out of reach.
    Q_INVOKABLE bool connectToServer(const QString &url);
    Q_INVOKABLE bool connectToServer();
    Q_INVOKABLE void disconnectFromServer();
    Q_INVOKABLE void registerAsClient(const QString &clientId, const QString &projectPath);
    Q_INVOKABLE void unregisterClient();
    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecording();
    Q_INVOKABLE void pauseRecording();
    Q_INVOKABLE void resumeRecording();
    Q_INVOKABLE void setConfig(const QString &key, const QString &value);
    // Blocks for up to 30 s; empty when not connected, unanswered or never stored.
    Q_INVOKABLE QString getConfig(const QString &key);
    Q_INVOKABLE void notifyHistoryListChanged();

signals:
    void connectedChanged();
    void isRecordingChanged();
    void isPausedChanged();
    void recordDurationChanged();
    void clientHandleChanged();
    void recordingStarted();
    void recordingStopped(const QString &filePath);
    void recordingPaused();
    void recordingResumed();
    void recordingError(const QString &errorMessage);
    void configUpdated(const QString &key, const QString &value);
    void activateWindowRequested();
    void historyListChanged();

private slots:
    void onStateChanged(QRemoteObjectReplica::State state, QRemoteObjectReplica::State oldState);
    void onInitialized();
    void onActivateWindow(const QString &projectPath);

private:
    bool canSend() const { return m_replica && m_connected; }
    void setClientHandle(int handle);
    template<typename Send>
    void sendRecordingCommand(Send send, const char *name);

    QRemoteObjectNode *m_node = nullptr;
    QPointer<QRemoteObjectPendingCallWatcher> m_pendingRegistration;
    std::shared_ptr<RecordServiceReplica> m_replica;
    bool m_connected = false;
    int m_clientHandle = -1;
    QString m_clientId;
    QString m_projectPath;
};
