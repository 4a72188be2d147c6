// A stand-in for the speech-to-text plug-in with the same C interface and meta-object surface.
// It records what it was asked and answers as scripted, from a thread of its own as the real one
// does. Built several times, each variant missing one piece of the interface.
#include "TranscriptionTypes.h"

#include <QObject>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// C linkage keeps the names unmangled and default visibility exports them, so a loader can look
// them up as plain strings.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

// Callers use the invokable methods from their own thread, while run() works on m_thread. The
// mode, audio path, configuration and task count are plain members because run() never touches
// them; it gets its own copy of the mode.
class FakeTranscriber : public QObject
{
    Q_OBJECT

public:
    FakeTranscriber() { registerTranscriptionTypes(); }
    ~FakeTranscriber() override
    {
        // A held task would never end by itself, so it is cancelled before the join. Destroying a
        // std::thread that is still joinable would terminate the program.
        cancel();
        join();
    }

    // "complete" (default), "fail:<text>", or "hold" (runs until cancel or release).
    Q_INVOKABLE void script(const QString &mode) { m_mode = mode; }
    Q_INVOKABLE void setLoadModelResult(bool result) { m_loadResult = result; }
    Q_INVOKABLE QVariantMap lastConfig() const
    {
        return {{QStringLiteral("language"), m_config.language},
                {QStringLiteral("threads"), m_config.threads},
                {QStringLiteral("optionText"), m_config.optionText},
                {QStringLiteral("optionFlag"), m_config.optionFlag},
                {QStringLiteral("optionCount"), m_config.optionCount},
                {QStringLiteral("optionNumber"), m_config.optionNumber},
                {QStringLiteral("optionRatio"), double(m_config.optionRatio)},
                {QStringLiteral("optionSwitch"), m_config.optionSwitch},
                {QStringLiteral("audioPath"), m_audioPath}};
    }
    Q_INVOKABLE QString lastModelPath() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_modelPath;
    }
    Q_INVOKABLE int taskCount() const { return m_tasks; }
    Q_INVOKABLE bool isHolding() const { return m_holding; }
    // The next model loads wait for release() (at most 30 s) as a large model's read would.
    Q_INVOKABLE void holdModelLoad()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdLoad = true;
    }
    Q_INVOKABLE bool isLoadingModel() const { return m_loading; }
    // Frees a held task and a held model load alike, as both wait on the same condition variable.
    Q_INVOKABLE void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_holdLoad = false;
        m_wake.notify_all();
    }

    Q_INVOKABLE bool loadModel(const QString &modelPath)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_loading = true;
        // The wait gives up the mutex, so release() can get in from another thread. When nothing
        // is held it returns at once. After 30 seconds the load simply goes on and still returns
        // the scripted result.
        m_wake.wait_for(lock, std::chrono::seconds(30), [this] { return !m_holdLoad; });
        m_loading = false;
        m_modelPath = modelPath;
        return m_loadResult;
    }
    Q_INVOKABLE void transcribeAsync(const QString &audioPath, const TranscribeConfig &config)
    {
        bool idle = false;
        // Only one task runs at a time. A second request fails at once on the caller's thread and
        // is not counted in m_tasks.
        if (!m_running.compare_exchange_strong(idle, true)) {
            emit transcriptionFailed(QStringLiteral("已有转录任务正在进行中"));
            return;
        }
        // run() clears m_running before its last signals, so the previous thread may still be
        // finishing. It must be joined in any case, since assigning to a joinable std::thread
        // terminates the program.
        join();
        m_audioPath = audioPath;
        m_config = config;
        ++m_tasks;
        // A cancel or release meant for an earlier task must not end the new one, so both flags
        // are reset before the thread starts.
        m_cancelled = false;
        m_released = false;
        m_thread = std::thread([this, mode = m_mode] { run(mode); });
    }
    Q_INVOKABLE void cancel()
    {
        // The flag is atomic, yet it is set under the mutex: otherwise the change could fall
        // between the waiting thread's test and its sleep, and the wake-up would be lost.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = true;
        m_wake.notify_all();
    }

signals:
    void statusChanged(TranscribeStatus status);
    void progressChanged(float progress);
    void transcriptionCompleted(TranscriptResult result);
    void transcriptionFailed(QString error);

private:
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    void run(const QString &mode)
    {
        emit statusChanged(TranscribeStatus_Transcribing);
        emit progressChanged(0.5f);
        // The same value is sent twice: a receiver that drops repeats passes on one 0.5, any other
        // passes on two.
        emit progressChanged(0.5f);
        if (mode == QLatin1String("hold")) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_holding = true;
            // The condition is tested before sleeping, so a cancel or release that came earlier
            // ends the hold at once.
            m_wake.wait(lock, [this] { return m_cancelled || m_released; });
            m_holding = false;
        }
        const bool cancelled = m_cancelled;
        // Cleared before the final signals, so that a receiver can start the next task in answer
        // to them. The outcome was read above, and a later cancel cannot change it.
        m_running = false;
        if (cancelled) {
            emit statusChanged(TranscribeStatus_Cancelled);
            emit transcriptionFailed(QStringLiteral("转录已取消"));
        } else if (mode.startsWith(QLatin1String("fail:"))) {
            emit statusChanged(TranscribeStatus_Failed);
            // Skips the five characters of "fail:", so "fail:no model" reports "no model".
            emit transcriptionFailed(mode.mid(5));
        } else {
            emit progressChanged(1.0f);
            TranscriptResult result;
            // The result is fixed and the audio file is never opened, so any path will do. The
            // second segment begins at 1500, exactly where the first ends.
            result.segments = {{0, 1500, QStringLiteral("one two three"), 1.0f},
                               {1500, 3000, QStringLiteral("four five six"), 1.0f}};
            result.language = QStringLiteral("en");
            result.success = true;
            emit statusChanged(TranscribeStatus_Completed);
            emit transcriptionCompleted(result);
        }
    }

    QString m_mode = QStringLiteral("complete");
    std::atomic<bool> m_loadResult{true};
    QString m_modelPath;
    QString m_audioPath;
    TranscribeConfig m_config;
    int m_tasks = 0;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_holding{false};
    std::atomic<bool> m_loading{false};
    // Guarded by m_mutex, unlike the atomic flags around it, which are also read without the lock.
    bool m_holdLoad = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

// What callers hold as an opaque void pointer. The transcriber stays null in the variant built
// with FAKE_NULL_OBJECT, which gives a valid handle without an object behind it.
struct FakeHandle
{
    FakeTranscriber *transcriber = nullptr;
};

FAKE_EXPORT void *createTranscriberPlugin()
{
#ifdef FAKE_NULL_CREATE
    return nullptr;
#else
    auto *handle = new FakeHandle;
#ifndef FAKE_NULL_OBJECT
    handle->transcriber = new FakeTranscriber;
#endif
    return handle;
#endif
}

#ifndef FAKE_NO_DESTROY
FAKE_EXPORT void destroyTranscriberPlugin(void *handle)
{
    auto *fake = static_cast<FakeHandle *>(handle);
    // A null handle is accepted. Deleting the transcriber joins its thread, so none of its code is
    // still running there when this returns and the library may be unloaded.
    if (fake)
        delete fake->transcriber;
    delete fake;
}
#endif

FAKE_EXPORT QObject *getTranscriberFromPlugin(void *handle)
{
    return handle ? static_cast<FakeHandle *>(handle)->transcriber : nullptr;
}

#ifndef FAKE_NO_VERSION
FAKE_EXPORT const char *getTranscriberPluginVersion()
{
    return FAKE_VERSION;
}
#endif

#include "fake_transcriber_plugin.moc"
