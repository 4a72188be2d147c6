/*
 * Carries a subtitle request from its start to its final report. doGenerate refuses a second
 * request, obtains the audio and hands over to checkModelAndGenerate, which stores the request in
 * members and goes on to startTranscription, directly or after a model download. The model load
 * and the transcription report back through signals of the shared TranscriberLoader, which
 * onModelLoaded and the two transcription handlers pick up. m_requestInFlight spans this chain,
 * and endRequest clears it together with the temporary mix. A finished transcript is written to
 * disk first and then read back into the list model.
 */
#include "SubtitleGenerator.h"

#include "SubtitleListModel.h"
#include "TranscriberLoader.h"
#include "TranscriptSrtWriter.h"
#include "project/RecordMetadata.h"

#include <QDebug>
#include <QJSEngine>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace {
const char BusyMessage[] = "已有字幕生成任务正在进行中";

// QML receives the keys in this order through optionLanguages. "auto" comes first and is also the
// default language of doGenerate.
QStringList languageKeys()
{
    return {QStringLiteral("auto"), QStringLiteral("english"), QStringLiteral("chinese"), QStringLiteral("german"),
            QStringLiteral("spanish"), QStringLiteral("russian"), QStringLiteral("korean"), QStringLiteral("french"),
            QStringLiteral("japanese"), QStringLiteral("portuguese"), QStringLiteral("turkish"),
            QStringLiteral("polish"), QStringLiteral("catalan"), QStringLiteral("dutch"), QStringLiteral("arabic"),
            QStringLiteral("swedish"), QStringLiteral("italian"), QStringLiteral("indonesian"),
            QStringLiteral("hindi"), QStringLiteral("finnish"), QStringLiteral("vietnamese"),
            QStringLiteral("hebrew"), QStringLiteral("ukrainian"), QStringLiteral("greek"), QStringLiteral("malay"),
            QStringLiteral("czech"), QStringLiteral("romanian"), QStringLiteral("danish"),
            QStringLiteral("hungarian"), QStringLiteral("tamil"), QStringLiteral("norwegian"), QStringLiteral("thai"),
            QStringLiteral("urdu"), QStringLiteral("croatian"), QStringLiteral("bulgarian"),
            QStringLiteral("lithuanian"), QStringLiteral("latin"), QStringLiteral("maori"),
            QStringLiteral("malayalam"), QStringLiteral("welsh"), QStringLiteral("slovak"), QStringLiteral("telugu"),
            QStringLiteral("persian"), QStringLiteral("latvian"), QStringLiteral("bengali"),
            QStringLiteral("serbian"), QStringLiteral("azerbaijani"), QStringLiteral("slovenian"),
            QStringLiteral("kannada"), QStringLiteral("estonian"), QStringLiteral("macedonian"),
            QStringLiteral("breton"), QStringLiteral("basque"), QStringLiteral("icelandic"),
            QStringLiteral("armenian"), QStringLiteral("nepali"), QStringLiteral("mongolian"),
            QStringLiteral("bosnian"), QStringLiteral("kazakh"), QStringLiteral("albanian"),
            QStringLiteral("swahili"), QStringLiteral("galician"), QStringLiteral("marathi"),
            QStringLiteral("punjabi"), QStringLiteral("sinhala"), QStringLiteral("khmer"), QStringLiteral("shona"),
            QStringLiteral("yoruba"), QStringLiteral("somali"), QStringLiteral("afrikaans"),
            QStringLiteral("occitan"), QStringLiteral("georgian"), QStringLiteral("belarusian"),
            QStringLiteral("tajik"), QStringLiteral("sindhi"), QStringLiteral("gujarati"), QStringLiteral("amharic"),
            QStringLiteral("yiddish"), QStringLiteral("lao"), QStringLiteral("uzbek"), QStringLiteral("faroese"),
            QStringLiteral("haitian creole"), QStringLiteral("pashto"), QStringLiteral("turkmen"),
            QStringLiteral("nynorsk"), QStringLiteral("maltese"), QStringLiteral("sanskrit"),
            QStringLiteral("luxembourgish"), QStringLiteral("myanmar"), QStringLiteral("tibetan"),
            QStringLiteral("tagalog"), QStringLiteral("malagasy"), QStringLiteral("assamese"),
            QStringLiteral("tatar"), QStringLiteral("hawaiian"), QStringLiteral("lingala"), QStringLiteral("hausa"),
            QStringLiteral("bashkir"), QStringLiteral("javanese"), QStringLiteral("sundanese"),
            QStringLiteral("cantonese")};
}

} // namespace

// A callback that was not given is an undefined QJSValue, which is not callable, so callers can
// pass any of the five without checking them.
void SubtitleGenerator::call(const QJSValue &callback, const QJSValueList &arguments)
{
    // Return values and exceptions of a callback are the page's business.
    if (callback.isCallable())
        callback.call(arguments);
}

SubtitleGenerator::SubtitleGenerator(RecordMetadata *metadata, QObject *parent)
    : QObject(parent)
    , m_metadata(metadata)
    , m_optionLanguages(languageKeys())
    , m_subtitleListModel(std::make_shared<SubtitleListModel>())
{
    // Owned by its shared pointers alone (the composition may hold it too), never by QML.
    QJSEngine::setObjectOwnership(m_subtitleListModel.get(), QJSEngine::CppOwnership);
    // hasSubtitle is derived from the row count, so the count's signal serves as its change
    // signal. The connection is made before the file is loaded below, so that this first load is
    // announced too.
    connect(m_subtitleListModel.get(), &SubtitleListModel::countChanged, this, &SubtitleGenerator::hasSubtitleChanged);
    if (!m_metadata)
        return;
    // The same name that doGenerate writes to, so a project opened again shows the subtitles made
    // for it earlier.
    const QString srtPath = m_metadata->assetPath() + QStringLiteral("/out.srt");
    if (!QFileInfo::exists(srtPath))
        return;
    if (m_subtitleListModel->loadFromFile(srtPath)) {
        qDebug().noquote() << "SubtitleGenerator: 自动加载字幕文件成功:" << srtPath;
        // Set in memory only; the project is not saved merely because it was opened.
        m_metadata->subtitle.srtPath = srtPath;
        emit subtitleFilePathChanged();
    } else {
        qWarning().noquote() << "SubtitleGenerator: 自动加载字幕文件失败:" << srtPath;
    }
}

SubtitleGenerator::~SubtitleGenerator()
{
    // Nothing of this generator may run after it: its handlers go with it (they have it as their
    // context), its task is cancelled, its download and temporary files are removed.
    disconnectTranscription();
    // Cancels only when the running task belongs to this generator, since the shared loader may be
    // working for another one. The handlers are already disconnected, so the report of the
    // cancelled task cannot call back into a half-destroyed object.
    if (m_transcribing && m_transcriberLoader)
        m_transcriberLoader->cancel();
    cancelModelDownload();
    removeMixedAudio();
}

bool SubtitleGenerator::isSubtitleGenerating() const
{
    // Reads the member instead of calling loader(), so a mere property read does not fetch the
    // loader. The answer is false until this generator has fetched it. The mixing and download
    // phases are not counted; subtitleState shows those.
    if (!m_transcriberLoader || !m_transcriberLoader->isAvailable())
        return false;
    const TranscribeStatus status = m_transcriberLoader->status();
    return status == TranscribeStatus_LoadingModel || status == TranscribeStatus_Transcribing;
}

void SubtitleGenerator::setModelStoragePath(const QString &path)
{
    if (m_modelStoragePath == path)
        return;
    m_modelStoragePath = path;
    emit modelStoragePathChanged();
    qDebug().noquote() << "模型存储路径设置为:" << path;
}

QString SubtitleGenerator::subtitleFilePath() const
{
    return m_metadata ? m_metadata->subtitle.srtPath : QString();
}

bool SubtitleGenerator::hasSubtitle() const
{
    return m_subtitleListModel->count() > 0;
}

bool SubtitleGenerator::canGenerateSubtitle() const
{
    return m_metadata && !m_metadata->microphonePath.isEmpty()
        && QFileInfo::exists(m_metadata->resolveAssetFile(m_metadata->microphonePath));
}

// Fetched on first use, so that opening a project does not by itself touch the plug-in loader. The
// pointer is borrowed from the shared instance and is not deleted here.
TranscriberLoader *SubtitleGenerator::loader()
{
    if (!m_transcriberLoader)
        m_transcriberLoader = TranscriberLoader::instance();
    return m_transcriberLoader;
}

bool SubtitleGenerator::isBusy() const
{
    // The loader is shared: a task of another generator (of a project closed a moment ago)
    // would make the plug-in refuse ours.
    const TranscriberLoader *shared = TranscriberLoader::existingInstance();
    // The flag covers phases in which the loader has no task of ours, such as a model download.
    // existingInstance() is asked so that the check does not go through instance().
    return m_requestInFlight || (shared && shared->isTaskRunning());
}

// The signal is emitted only when the state differs, but the callback is called every time, even
// for a repeated state. A request that starts while the state is already the same therefore still
// hears of its step.
void SubtitleGenerator::changeState(SubtitleGenerationState state, const QJSValue &onStateChanged)
{
    if (m_subtitleState != state) {
        m_subtitleState = state;
        emit subtitleStateChanged(state);
    }
    call(onStateChanged, {QJSValue(int(state))});
}

void SubtitleGenerator::reportFailure(const QString &message, const Callbacks &callbacks)
{
    qWarning().noquote() << message;
    // The request is ended before anyone is told, so that a callback which calls doGenerate again
    // is not refused because of the request that has just failed.
    endRequest();
    changeState(SubtitleState_Failed, callbacks.onStateChanged);
    call(callbacks.onFailure, {QJSValue(message)});
    emit subtitleGenerationFailed(message);
}

void SubtitleGenerator::endRequest()
{
    m_requestInFlight = false;
    removeMixedAudio();
}

void SubtitleGenerator::removeMixedAudio()
{
    // The path is set only for a file mixed by this class, so the original recordings cannot be
    // removed here. It is cleared even when the removal fails, so the removal is not tried again.
    if (m_mixedAudioPath.isEmpty())
        return;
    if (QFileInfo::exists(m_mixedAudioPath) && QFile::remove(m_mixedAudioPath))
        qDebug().noquote() << "已清理混音临时文件:" << m_mixedAudioPath;
    m_mixedAudioPath.clear();
}

void SubtitleGenerator::doGenerate(const QString &language, WhisperModelType modelType,
                                   SubtitleAudioSource audioSource, const QJSValue &onProgress,
                                   const QJSValue &onSuccess, const QJSValue &onFailure,
                                   const QJSValue &onDownloadProgress, const QJSValue &onStateChanged)
{
    // A second request would share the plug-in's one task with the first and end it.
    if (isBusy()) {
        // Only the refused caller is told. State, signals and members stay as they are because
        // they describe the request that is still running.
        const QString message = QString::fromUtf8(BusyMessage);
        qWarning().noquote() << message;
        call(onFailure, {QJSValue(message)});
        return;
    }
    const Callbacks callbacks{onProgress, onSuccess, onFailure, onDownloadProgress, onStateChanged};
    const PreparedAudio audio = prepareAudio(audioSource, onStateChanged);
    // An empty path is how prepareAudio reports failure. The request is not in flight yet and no
    // mixed file exists, so there is nothing to end or clean up.
    if (audio.path.isEmpty()) {
        QString message;
        switch (audioSource) {
        case AudioSource_Microphone:
            message = QStringLiteral("麦克风音频不可用，无法生成字幕");
            break;
        case AudioSource_System:
            message = QStringLiteral("系统音频不可用，无法生成字幕");
            break;
        case AudioSource_Mixed:
            message = QStringLiteral("没有可用的音频文件（系统音频和麦克风都不可用），无法生成字幕");
            break;
        }
        qWarning().noquote() << message;
        call(onFailure, {QJSValue(message)});
        return;
    }
    // Remembered before the next step, so that a failure from there on also removes the mixed
    // file.
    m_mixedAudioPath = audio.temporary ? audio.path : QString();
    // m_metadata cannot be null here: without it prepareAudio finds no usable file and the branch
    // above has returned.
    const QString srtPath = m_metadata->assetPath() + QStringLiteral("/out.srt");
    checkModelAndGenerate(audio.path, srtPath, language, modelType, callbacks);
}

void SubtitleGenerator::checkModelAndGenerate(const QString &audioPath, const QString &srtPath,
                                              const QString &language, WhisperModelType modelType,
                                              const Callbacks &callbacks)
{
    // Set before the first state callback: a doGenerate called from inside that callback has to
    // find the generator busy, or it would overwrite the members of this request.
    m_requestInFlight = true;
    changeState(SubtitleState_CheckingModel, callbacks.onStateChanged);
    if (!QFileInfo::exists(audioPath)) {
        reportFailure(QStringLiteral("音频文件不存在: %1").arg(audioPath), callbacks);
        return;
    }
    // The download and the model load finish later through signals that carry none of these
    // values, so the request is kept in members until then.
    m_currentAudioPath = audioPath;
    m_currentSrtPath = srtPath;
    m_currentLanguage = language;
    m_currentModelType = modelType;
    m_callbacks = callbacks;

    const QString modelPath = modelFileName(modelType);
    if (QFileInfo::exists(modelPath)) {
        qDebug().noquote() << "模型文件已存在:" << modelPath;
        startTranscription();
    } else {
        qDebug().noquote() << "模型文件不存在，开始下载:" << modelPath;
        startModelDownload(modelType);
    }
}

void SubtitleGenerator::startTranscription()
{
    // Reached both when the model was already on disk and when its download has finished, so
    // everything it needs comes from the stored request.
    changeState(SubtitleState_LoadingModel, m_callbacks.onStateChanged);
    TranscriberLoader *transcriberLoader = loader();
    if (!transcriberLoader->isLoaded() && !transcriberLoader->load()) {
        reportFailure(QStringLiteral("无法加载转录插件: %1").arg(transcriberLoader->lastError()), m_callbacks);
        return;
    }
    if (!transcriberLoader->transcriber()) {
        reportFailure(QStringLiteral("转录器实例不可用"), m_callbacks);
        return;
    }
    // The model is read on the loader's thread; the request goes on when it has been read.
    const QString modelPath = modelFileName(m_currentModelType);
    // Connected once and kept for later requests; connecting again for each request would run
    // onModelLoaded several times for one load.
    if (!m_modelConnection) {
        m_modelConnection = connect(transcriberLoader, &TranscriberLoader::modelLoadFinished, this,
                                    &SubtitleGenerator::onModelLoaded);
    }
    // A cancel left over from an earlier load must not end this one.
    m_cancelledWhileLoading = false;
    m_loadingModel = transcriberLoader->loadModelAsync(modelPath);
    // When the load cannot be started the failure is reported at once, and m_loadingModel stays
    // false, so onModelLoaded ignores loads started by others.
    if (!m_loadingModel)
        reportFailure(QStringLiteral("无法加载 Whisper 模型: %1").arg(modelPath), m_callbacks);
}

void SubtitleGenerator::onModelLoaded(bool loaded, const QString &modelPath)
{
    // The loader is shared: only the load this generator asked for goes on here.
    if (!m_loadingModel)
        return;
    m_loadingModel = false;
    TranscriberLoader *transcriberLoader = loader();
    // A cancel wins even when the model was read successfully. The transcription is not started,
    // and the request ends here.
    if (m_cancelledWhileLoading) {
        // Ends as a task cancelled in the plug-in would.
        m_cancelledWhileLoading = false;
        onTranscriptionFailed(QStringLiteral("转录已取消"), m_callbacks);
        return;
    }
    if (!loaded) {
        reportFailure(QStringLiteral("无法加载 Whisper 模型: %1").arg(modelPath), m_callbacks);
        return;
    }
    changeState(SubtitleState_Transcribing, m_callbacks.onStateChanged);

    TranscribeConfig config;
    config.language = m_currentLanguage;
    config.threads = QThread::idealThreadCount();

    // Copies made now: a later request's values must not reach this one's handlers.
    const Callbacks callbacks = m_callbacks;
    const QString srtPath = m_currentSrtPath;
    // Drops what may be left of an earlier task, so that one signal is not handled twice. The new
    // handlers are connected before the task starts, so that a report arriving early is not
    // missed.
    disconnectTranscription();
    m_transcriptionConnections = {
        connect(transcriberLoader, &TranscriberLoader::progressChanged, this,
                [this, callbacks](float progress) {
                    m_subtitleProgress = progress;
                    emit subtitleProgressChanged(progress);
                    call(callbacks.onProgress, {QJSValue(double(progress))});
                }),
        connect(transcriberLoader, &TranscriberLoader::transcriptionCompleted, this,
                [this, callbacks, srtPath](const TranscriptResult &result) {
                    onTranscriptionCompleted(result, srtPath, callbacks);
                }),
        connect(transcriberLoader, &TranscriberLoader::transcriptionFailed, this,
                [this, callbacks](const QString &error) { onTranscriptionFailed(error, callbacks); }),
    };

    qDebug().noquote() << "开始生成字幕，音频文件:" << m_currentAudioPath;
    qDebug().noquote() << "语言:" << m_currentLanguage;
    emit isSubtitleGeneratingChanged();
    m_transcribing = transcriberLoader->startTranscription(m_currentAudioPath, config);
    // No task was accepted, so the handlers go before the failure is reported; otherwise they
    // would react to the next task on the shared loader.
    if (!m_transcribing) {
        disconnectTranscription();
        reportFailure(QStringLiteral("转录器实例不可用"), callbacks);
    }
}

void SubtitleGenerator::disconnectTranscription()
{
    for (QMetaObject::Connection &connection : m_transcriptionConnections) {
        // Disconnecting an empty handle does nothing, so this can be called at any time, also
        // twice in a row or before any task.
        disconnect(connection);
        connection = QMetaObject::Connection();
    }
}

void SubtitleGenerator::onTranscriptionCompleted(const TranscriptResult &result, const QString &srtPath,
                                                 const Callbacks &callbacks)
{
    // This runs inside the very lambda that is being disconnected. Qt keeps the slot object alive
    // until the call returns, so srtPath and callbacks, which refer to its captures, stay valid.
    disconnectTranscription();
    m_transcribing = false;
    if (!writeSrtFile(result, srtPath)) {
        reportFailure(QStringLiteral("保存字幕文件失败"), callbacks);
        emit isSubtitleGeneratingChanged();
        return;
    }
    endRequest();
    // The project is changed and saved only after the file has been written, so a failed write
    // leaves its previous subtitle settings alone.
    if (m_metadata) {
        m_metadata->subtitle.enabled = true;
        m_metadata->subtitle.srtPath = srtPath;
        m_metadata->save();
    }
    m_subtitleListModel->setLanguage(result.language);
    // Reading the file back makes the list show what was saved, with the line breaks and blank
    // lines already normalised by the writer.
    m_subtitleListModel->loadFromFile(srtPath);
    emit subtitleFilePathChanged();
    changeState(SubtitleState_Completed, callbacks.onStateChanged);
    call(callbacks.onSuccess, {QJSValue(srtPath)});
    emit subtitleGenerationCompleted(srtPath);
    emit isSubtitleGeneratingChanged();
}

void SubtitleGenerator::onTranscriptionFailed(const QString &error, const Callbacks &callbacks)
{
    // Cancelled tasks end here as well: the state then goes from the Idle set by
    // cancelSubtitleGeneration to Failed, and onFailure is called with the message.
    disconnectTranscription();
    m_transcribing = false;
    endRequest();
    qWarning().noquote() << "字幕生成失败:" << error;
    changeState(SubtitleState_Failed, callbacks.onStateChanged);
    call(callbacks.onFailure, {QJSValue(error)});
    emit subtitleGenerationFailed(error);
    emit isSubtitleGeneratingChanged();
}

void SubtitleGenerator::cancelSubtitleGeneration()
{
    // During a download the plug-in has no task for this request, so the request is ended right
    // here, without waiting for a later report.
    if (m_subtitleState == SubtitleState_Downloading) {
        cancelModelDownload();
        m_requestInFlight = false;
        removeMixedAudio();
        if (m_subtitleState != SubtitleState_Idle) {
            // Assigned directly, not through changeState, so a cancel is seen through the signal
            // while the onStateChanged callback is not called.
            m_subtitleState = SubtitleState_Idle;
            emit subtitleStateChanged(m_subtitleState);
        }
        qDebug().noquote() << "已取消模型下载";
        return;
    }
    if (!m_transcriberLoader || !m_transcriberLoader->isAvailable())
        return;
    // The request stays in flight: the plug-in reports the cancelled task as a failure, or, while
    // the model loads, the end of the load does.
    if (m_loadingModel)
        m_cancelledWhileLoading = true;
    m_transcriberLoader->cancel();
    // Idle shows at once, but m_requestInFlight is still set, so a doGenerate before the final
    // report is refused as busy.
    if (m_subtitleState != SubtitleState_Idle) {
        m_subtitleState = SubtitleState_Idle;
        emit subtitleStateChanged(m_subtitleState);
    }
    qDebug().noquote() << "已取消字幕生成";
}

bool SubtitleGenerator::isTranscriberAvailable()
{
    // Before the first request this loads the plug-in to find the answer, so the first call can
    // take longer. The loader is not stored in the member here.
    if (m_transcriberLoader)
        return m_transcriberLoader->isAvailable();
    return TranscriberLoader::instance()->load();
}

void SubtitleGenerator::adjustSubtitleVerticalPosition(bool moveUp)
{
    if (!m_metadata) {
        qWarning().noquote() << "adjustSubtitleVerticalPosition: 元数据对象为空";
        return;
    }
    const float step = 0.05f;
    float y = m_metadata->subtitle.position.y;
    // Moving up lowers y. The result is clamped to 0 to 1: from 0.98 a step down gives 1, and from
    // 0.03 a step up gives 0.
    y = moveUp ? std::max(y - step, 0.0f) : std::min(y + step, 1.0f);
    qDebug().noquote() << "调整字幕垂直位置:" << (moveUp ? "向上" : "向下") << "新位置 y =" << y;
    m_metadata->subtitle.position.y = y;
    m_metadata->save();
    emit subtitlePositionChanged();
}
