#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// An editor process connected to the record service (record_service_editor), driven from the
// test: each call waits for the editor's answer; the replica's signals come back as signals.
class TestEditor : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWaitMs = 10000;

    TestEditor();
    ~TestEditor() override;

    // Starts the editor and waits until its replica is valid.
    bool connectTo(const QString &url);

    int registerClient(const QString &clientId, const QString &projectPath);
    void unregisterClient(int handle);
    void setConfig(const QString &key, const QString &value);
    QString getConfig(const QString &key);
    // "startRecording", "stopRecording", "pauseRecording" or "resumeRecording".
    bool recordingSlot(const QString &name);
    void notifyHistoryListChanged();

    // The replica's properties as the editor sees them now.
    int clientCount();
    bool isRecording();
    bool isPaused();
    bool isValid() const { return m_state == 2; }     // QRemoteObjectReplica::Valid
    bool isSuspect() const { return m_state == 3; }   // QRemoteObjectReplica::Suspect

signals:
    void historyListChanged();
    void configUpdated(const QString &key, const QString &value);
    void recordingStopped(const QString &filePath);

private:
    QString call(const QStringList &command);
    void consume();
    void waitUntil(const std::function<bool()> &done);
    QStringList properties();

    QProcess m_process;
    QByteArray m_pending;
    QStringList m_replies;
    int m_state = 0;
};
