#pragma once

#include "TranscriptionTypes.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;
struct whisper_context;
struct whisper_state;

// The plug-in's one QObject: loads a whisper.cpp model and turns audio or video files into
// timed text on a thread of its own. The core reaches it only through its meta-object.
class WhisperTranscriber : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TranscribeStatus status READ status NOTIFY statusChanged)
    Q_PROPERTY(float progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool isModelLoaded READ isModelLoaded NOTIFY modelLoadedChanged)

public:
    explicit WhisperTranscriber(QObject *parent = nullptr);
    ~WhisperTranscriber() override;

    TranscribeStatus status() const { return TranscribeStatus(m_status.load()); }
    float progress() const { return m_progress.load(); }
    QString lastError() const;

    Q_INVOKABLE bool loadModel(const QString &modelPath);
    Q_INVOKABLE void loadModelAsync(const QString &modelPath);
    Q_INVOKABLE void unloadModel();
    Q_INVOKABLE bool isModelLoaded() const { return m_context.load() != nullptr; }
    Q_INVOKABLE QString currentModelPath() const;
    Q_INVOKABLE void transcribeAsync(const QString &audioPath, const TranscribeConfig &config);
    Q_INVOKABLE void transcribeAsync(const QString &audioPath);
    Q_INVOKABLE void cancel();

signals:
    void statusChanged(TranscribeStatus status);
    void progressChanged(float progress);
    void modelLoadedChanged(bool loaded);
    void modelLoaded(bool success, QString error);
    void transcriptionCompleted(TranscriptResult result);
    void transcriptionFailed(QString error);
    void segmentReady(TranscriptSegment segment);

private:
    void setStatus(TranscribeStatus status);
    void setProgress(float progress);
    void setLastError(const QString &error);
    void setModelPath(const QString &path);
    bool freeModel();

    void runTask(const QString &audioPath, const TranscribeConfig &config);
    TranscriptResult runTranscription(const QString &audioPath, const TranscribeConfig &config);
    TranscriptResult runWhisper(const std::vector<float> &samples, const TranscribeConfig &config);
    QThread *startThread(std::function<void()> body);
    void joinThreads();

    static void onWhisperProgress(whisper_context *context, whisper_state *state, int progress,
                                  void *userData);
    static bool onWhisperAbort(void *userData);

    // Written under m_mutex; read without it (isModelLoaded, the start of a task).
    std::atomic<whisper_context *> m_context{nullptr};
    std::atomic<int> m_status{TranscribeStatus_Idle};
    std::atomic<float> m_progress{0.0f};
    std::atomic<bool> m_cancelRequested{false};
    // From the acceptance of a task until its thread has emitted its final signal.
    std::atomic<bool> m_taskRunning{false};

    // Serialises model load, model unload and recognition.
    std::mutex m_mutex;

    mutable std::mutex m_textMutex;
    QString m_lastError;
    QString m_currentModelPath;

    // Threads of tasks and of loadModelAsync, joined before the transcriber goes; finished ones
    // are released when the next thread starts.
    std::mutex m_threadsMutex;
    std::vector<std::unique_ptr<QThread>> m_threads;
    QThread *m_taskThread = nullptr;
};
