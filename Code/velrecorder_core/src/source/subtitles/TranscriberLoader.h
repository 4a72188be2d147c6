#pragma once

#include "TranscriptionTypes.h"
#include "velrecorder_core_global.h"

#include <QLibrary>
#include <QObject>
#include <QString>

#include <thread>

// The core's side of the speech-to-text plug-in: finds the library beside the program, loads it
// at run time, resolves its C functions and forwards the transcriber's signals. The core never
// links the plug-in and reaches its transcriber only through the meta-object.
//
// One loader serves the whole process (`instance`); it is never destroyed, so the plug-in and a
// loaded model stay until the process ends.
class VELRECORDER_CORE_EXPORT TranscriberLoader : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY loadedChanged)
    Q_PROPERTY(bool isAvailable READ isAvailable NOTIFY availableChanged)
    Q_PROPERTY(float progress READ progress NOTIFY progressChanged)

public:
    TranscriberLoader();
    ~TranscriberLoader() override;

    // The process-wide loader, created on first use with no parent.
    static TranscriberLoader *instance();
    // The process-wide loader when one was created, else null.
    static TranscriberLoader *existingInstance();

    static QString findPluginPath();

    bool load(const QString &pluginPath = QString());
    bool loadModel(const QString &modelPath);
    // Loads the model on a thread of the loader's own (reading a model takes from a fraction of
    // a second to many seconds) and reports its end with modelLoadFinished on the loader's
    // thread; false, with nothing started, when no transcriber is available or a load still runs.
    bool loadModelAsync(const QString &modelPath);
    bool isModelLoading() const { return m_modelLoading; }

    bool isLoaded() const { return m_handle != nullptr; }
    bool isAvailable() const { return m_handle != nullptr && m_transcriber != nullptr; }
    QObject *transcriber() const { return m_transcriber; }
    float progress() const { return m_progress; }
    TranscribeStatus status() const { return m_status; }
    QString lastError() const { return m_lastError; }

    // Queues `transcribeAsync` on the transcriber and counts the task as running until the
    // plug-in reports its end; false when no transcriber is available.
    bool startTranscription(const QString &audioPath, const TranscribeConfig &config);
    // From a start until the plug-in's final report, also after a cancel, and while a model loads.
    bool isTaskRunning() const { return m_taskRunning || m_modelLoading; }
    // Raises the plug-in's cancel flag; false when there is no transcriber.
    bool cancel();
    // Cancels a running task and waits for its final report, at most `timeoutMs`; true when
    // no task runs any more.
    bool cancelAndWait(int timeoutMs);

signals:
    void loadedChanged(bool loaded);
    void availableChanged(bool available);
    void loadError(QString error);
    void progressChanged(float progress);
    void statusChanged(TranscribeStatus status);
    void transcriptionCompleted(TranscriptResult result);
    void transcriptionFailed(QString error);
    void modelLoadFinished(bool loaded, QString modelPath);

private slots:
    void onProgressChanged(float progress);
    void onStatusChanged(TranscribeStatus status);

private:
    using CreateFunction = void *(*)();
    using DestroyFunction = void (*)(void *);
    using VersionFunction = const char *(*)();
    using GetObjectFunction = QObject *(*)(void *);

    bool fail(const QString &error, bool unload);
    void connectTranscriber();

    QLibrary m_library;
    void *m_handle = nullptr;
    QObject *m_transcriber = nullptr;
    QString m_lastError;
    float m_progress = 0.0f;
    TranscribeStatus m_status = TranscribeStatus_Idle;
    CreateFunction m_create = nullptr;
    DestroyFunction m_destroy = nullptr;
    VersionFunction m_version = nullptr;
    GetObjectFunction m_getObject = nullptr;
    bool m_taskRunning = false;
    bool m_modelLoading = false;
    std::thread m_modelThread;
};
