/*
 * Runs speech recognition on worker threads: transcribeAsync accepts one task at a time, whose
 * thread decodes the file to samples, feeds them to whisper.cpp and emits its signals from there.
 * m_mutex is held for a whole model load, unload or recognition, so a model is not freed while
 * whisper_full uses it. Cancelling just sets an atomic flag that the decoder and whisper.cpp poll.
 * A model must be loaded before a task is accepted.
 */
#include "WhisperTranscriber.h"

#include "AudioFileDecoder.h"

#include <QByteArray>
#include <QDebug>
#include <QFileInfo>
#include <QThread>

#include <whisper.h>

#include <algorithm>
#include <cmath>

WhisperTranscriber::WhisperTranscriber(QObject *parent)
    : QObject(parent)
{
    registerTranscriptionTypes();
}

WhisperTranscriber::~WhisperTranscriber()
{
    // A running task or model load still uses this object: stop it and wait for its thread.
    // The abort callback makes a running recognition return early.
    m_cancelRequested = true;
    // Joined before m_mutex is taken, because a task or load needs that mutex to finish and
    // waiting with it held would deadlock. A model load does not poll the flag, so this can last
    // as long as the load.
    joinThreads();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (freeModel())
        qDebug().noquote() << "Whisper 模型已卸载";
}

QString WhisperTranscriber::lastError() const
{
    // The returned copy is made before the lock is released, so a worker's later assignment cannot
    // touch it.
    std::lock_guard<std::mutex> lock(m_textMutex);
    return m_lastError;
}

QString WhisperTranscriber::currentModelPath() const
{
    std::lock_guard<std::mutex> lock(m_textMutex);
    return m_currentModelPath;
}

void WhisperTranscriber::setLastError(const QString &error)
{
    std::lock_guard<std::mutex> lock(m_textMutex);
    m_lastError = error;
}

void WhisperTranscriber::setModelPath(const QString &path)
{
    std::lock_guard<std::mutex> lock(m_textMutex);
    m_currentModelPath = path;
}

void WhisperTranscriber::setStatus(TranscribeStatus status)
{
    // exchange returns the former value, so setting the same status again emits nothing.
    if (m_status.exchange(status) != status)
        emit statusChanged(status);
}

void WhisperTranscriber::setProgress(float progress)
{
    // Whole percents from whisper.cpp differ by 0.01 and pass; repeats of the same value are
    // dropped.
    if (std::fabs(m_progress.load() - progress) > 0.001f) {
        m_progress = progress;
        emit progressChanged(progress);
    }
}

// The caller holds m_mutex. Null is swapped in first, so isModelLoaded() is already false while
// the memory is released. The result says whether there was a model, which decides whether callers
// announce the change.
bool WhisperTranscriber::freeModel()
{
    whisper_context *context = m_context.exchange(nullptr);
    if (!context)
        return false;
    whisper_free(context);
    setModelPath(QString());
    return true;
}

// Blocks the caller, also while a recognition holds m_mutex. The old model is freed before the new
// one is tried, so a failed load leaves none. The signals are emitted with the mutex held, and it
// is not recursive: a directly connected slot must not load or unload.
bool WhisperTranscriber::loadModel(const QString &modelPath)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool hadModel = freeModel();
    setStatus(TranscribeStatus_LoadingModel);

    // modelLoaded reports every failed attempt, but modelLoadedChanged only follows if a model was
    // there before; otherwise the property was false already.
    auto fail = [&](const QString &error) {
        setLastError(error);
        setStatus(TranscribeStatus_Failed);
        if (hadModel)
            emit modelLoadedChanged(false);
        emit modelLoaded(false, error);
        return false;
    };

    if (!QFileInfo::exists(modelPath))
        return fail(QStringLiteral("模型文件不存在: %1").arg(modelPath));

    qDebug().noquote() << "正在加载 Whisper 模型:" << modelPath;
    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = false;
    whisper_context *context =
        whisper_init_from_file_with_params(modelPath.toUtf8().constData(), params);
    if (!context)
        return fail(QStringLiteral("无法加载模型: %1").arg(modelPath));

    // Context and path are set before the signals, so a receiver that queries them sees the new
    // model.
    m_context = context;
    setModelPath(modelPath);
    setStatus(TranscribeStatus_Idle);
    emit modelLoadedChanged(true);
    emit modelLoaded(true, QString());
    qDebug().noquote() << "Whisper 模型加载成功";
    return true;
}

void WhisperTranscriber::loadModelAsync(const QString &modelPath)
{
    std::lock_guard<std::mutex> lock(m_threadsMutex);
    startThread([this, modelPath] { loadModel(modelPath); });
}

void WhisperTranscriber::unloadModel()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!freeModel())
        return;
    emit modelLoadedChanged(false);
    qDebug().noquote() << "Whisper 模型已卸载";
}

void WhisperTranscriber::transcribeAsync(const QString &audioPath)
{
    transcribeAsync(audioPath, TranscribeConfig());
}

void WhisperTranscriber::transcribeAsync(const QString &audioPath, const TranscribeConfig &config)
{
    // An early refusal only: the model can still be unloaded before the task reaches it, so the
    // later stages test again.
    if (!isModelLoaded()) {
        emit transcriptionFailed(QStringLiteral("模型未加载"));
        return;
    }
    // Acceptance and the running test are one step, so that two calls close together (in one
    // event-loop turn or from two threads) cannot both start a task.
    bool idle = false;
    if (!m_taskRunning.compare_exchange_strong(idle, true)) {
        emit transcriptionFailed(QStringLiteral("已有转录任务正在进行中"));
        return;
    }
    // Cleared only after acceptance, so that a refused call cannot undo a cancel() meant for the
    // running task.
    m_cancelRequested = false;

    std::lock_guard<std::mutex> lock(m_threadsMutex);
    // The previous task has released the transcriber and is sending its last signal; let it
    // finish so that the two tasks' signals never interleave. A call from that very signal
    // (a direct connection) cannot wait for its own thread and needs not.
    if (m_taskThread && m_taskThread != QThread::currentThread())
        m_taskThread->wait();
    // Path and config are captured by value, since the references may end with this call.
    m_taskThread = startThread([this, audioPath, config] { runTask(audioPath, config); });
}

// Returns at once. The flag stays set until the next accepted task clears it, and a task that
// notices it ends with transcriptionFailed.
void WhisperTranscriber::cancel()
{
    m_cancelRequested = true;
}

// The caller holds m_threadsMutex. m_threads owns the returned thread.
QThread *WhisperTranscriber::startThread(std::function<void()> body)
{
    auto finished = [this](const std::unique_ptr<QThread> &thread) {
        if (!thread->isFinished())
            return false;
        // The thread object is about to be deleted, so the pointer to it must go too, or
        // transcribeAsync would later wait on a dangling one.
        if (thread.get() == m_taskThread)
            m_taskThread = nullptr;
        return true;
    };
    m_threads.erase(std::remove_if(m_threads.begin(), m_threads.end(), finished), m_threads.end());
    m_threads.emplace_back(QThread::create(std::move(body)));
    m_threads.back()->start();
    return m_threads.back().get();
}

void WhisperTranscriber::joinThreads()
{
    std::lock_guard<std::mutex> lock(m_threadsMutex);
    // A QThread must not be destroyed while it runs, so each is waited for before the list is
    // cleared.
    for (const auto &thread : m_threads)
        thread->wait();
    m_threads.clear();
    m_taskThread = nullptr;
}

// Body of a task's thread; every accepted task ends in exactly one of the two signals, with the
// status already final.
void WhisperTranscriber::runTask(const QString &audioPath, const TranscribeConfig &config)
{
    const TranscriptResult result = runTranscription(audioPath, config);
    // Released before the last signal, so that a receiver may start the next task at once.
    m_taskRunning = false;
    if (result.success)
        emit transcriptionCompleted(result);
    else
        emit transcriptionFailed(result.errorMessage);
}

TranscriptResult WhisperTranscriber::runTranscription(const QString &audioPath,
                                                      const TranscribeConfig &config)
{
    TranscriptResult result;
    if (!isModelLoaded()) {
        result.errorMessage = QStringLiteral("模型未加载");
        setStatus(TranscribeStatus_Failed);
        return result;
    }
    setStatus(TranscribeStatus_Transcribing);
    setProgress(0.0f);

    if (!QFileInfo::exists(audioPath)) {
        result.errorMessage = QStringLiteral("音频文件不存在: %1").arg(audioPath);
        setLastError(result.errorMessage);
        setStatus(TranscribeStatus_Failed);
        return result;
    }

    std::vector<float> samples;
    // The decoder polls the same flag that cancel() sets. m_mutex is not held while decoding, so
    // the model may change meanwhile.
    AudioFileDecoder decoder(&m_cancelRequested);
    const AudioFileDecoder::Outcome decoded = decoder.decode(audioPath, samples);
    if (decoded != AudioFileDecoder::Outcome::Decoded) {
        result.errorMessage = decoder.errorText();
        setLastError(result.errorMessage);
        setStatus(decoded == AudioFileDecoder::Outcome::Cancelled ? TranscribeStatus_Cancelled
                                                                  : TranscribeStatus_Failed);
        return result;
    }
    // Catches a cancel that came after the decoder's last poll, before the costly recognition
    // starts.
    if (m_cancelRequested) {
        result.errorMessage = QStringLiteral("转录已取消");
        setStatus(TranscribeStatus_Cancelled);
        return result;
    }

    result = runWhisper(samples, config);
    // A cancel overrides whatever runWhisper returned, including the error code text of an aborted
    // run.
    if (m_cancelRequested) {
        result.success = false;
        result.errorMessage = QStringLiteral("转录已取消");
        setStatus(TranscribeStatus_Cancelled);
    } else {
        setStatus(result.success ? TranscribeStatus_Completed : TranscribeStatus_Failed);
    }
    return result;
}

TranscriptResult WhisperTranscriber::runWhisper(const std::vector<float> &samples,
                                                const TranscribeConfig &config)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    TranscriptResult result;
    // Read again under the lock, because the model may have been unloaded during decoding.
    whisper_context *context = m_context.load();
    if (!context) {
        result.errorMessage = QStringLiteral("模型未初始化");
        return result;
    }

    const int threads = config.threads > 0 ? config.threads : 4;
    // params.language keeps only a pointer, so this array must live until whisper_full returns.
    const QByteArray language = config.language.toUtf8();
    whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    params.n_threads = threads;
    // Offset 0 with duration 0 means all samples are processed.
    params.offset_ms = 0;
    params.duration_ms = 0;
    params.translate = false;
    params.no_timestamps = false;
    params.single_segment = false;
    params.print_special = false;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_timestamps = false;
    params.token_timestamps = false;
    params.max_len = 0;
    params.language = language.constData();
    // True would make whisper.cpp stop once it has detected the language, without any text.
    params.detect_language = false;
    params.new_segment_callback = nullptr;
    params.new_segment_callback_user_data = nullptr;
    // Both callbacks run only within whisper_full, and the destructor joins the task first, so the
    // raw this stays valid.
    params.progress_callback = &WhisperTranscriber::onWhisperProgress;
    params.progress_callback_user_data = this;
    params.abort_callback = &WhisperTranscriber::onWhisperAbort;
    params.abort_callback_user_data = this;

    qDebug().noquote() << "开始转录，采样数:" << samples.size() << "语言:" << config.language
                       << "线程数:" << threads;
    const int rc = whisper_full(context, params, samples.data(), int(samples.size()));
    if (rc != 0) {
        result.errorMessage = QStringLiteral("转录失败，错误码: %1").arg(rc);
        qWarning().noquote() << result.errorMessage;
        return result;
    }
    if (m_cancelRequested) {
        result.errorMessage = QStringLiteral("转录已取消");
        return result;
    }

    QString text;
    const int count = whisper_full_n_segments(context);
    for (int i = 0; i < count; ++i) {
        TranscriptSegment segment;
        // whisper.cpp counts time in units of 10 ms
        segment.startMs = whisper_full_get_segment_t0(context, i) * 10;
        // For example, a t1 of 250 becomes 2500 ms.
        segment.endMs = whisper_full_get_segment_t1(context, i) * 10;
        segment.text = QString::fromUtf8(whisper_full_get_segment_text(context, i)).trimmed();
        segment.confidence = 1.0f;
        // Blank segments are neither stored nor emitted, so the result can hold fewer than count.
        if (segment.text.isEmpty())
            continue;
        result.segments.append(segment);
        text += segment.text + QLatin1Char(' ');
        // Sent while the task is still running, so receivers may already have segments of a task
        // that ends as cancelled.
        emit segmentReady(segment);
    }
    result.fullText = text.trimmed();
    // 480000 samples give 480000 * 1000 / 16000 = 30000 ms. The 64-bit product matters where
    // size_t has 32 bits: it would wrap beyond 4294967 samples, about 268 seconds.
    result.durationMs = qint64(quint64(samples.size()) * 1000u / AudioFileDecoder::SampleRate);
    const int languageId = whisper_full_lang_id(context);
    // A negative id or an id without a code ends as "unknown".
    const char *code = languageId < 0 ? nullptr : whisper_lang_str(languageId);
    result.language = code ? QString::fromUtf8(code) : QStringLiteral("unknown");
    result.success = true;
    setProgress(1.0f);
    qDebug().noquote() << "转录成功，语言:" << result.language << "文本长度:" << result.fullText.size();
    return result;
}

// Turns percent into a fraction, so 37 becomes 0.37.
void WhisperTranscriber::onWhisperProgress(whisper_context *, whisper_state *, int progress,
                                           void *userData)
{
    if (auto *transcriber = static_cast<WhisperTranscriber *>(userData))
        transcriber->setProgress(float(progress) / 100.0f);
}

// Returning true makes whisper_full stop early with a non-zero code.
bool WhisperTranscriber::onWhisperAbort(void *userData)
{
    auto *transcriber = static_cast<WhisperTranscriber *>(userData);
    return transcriber && transcriber->m_cancelRequested;
}
