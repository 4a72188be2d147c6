// The generator's inputs: the audio of a request (chosen or mixed) and the speech model (found,
// or downloaded into the model folder).
#include "SubtitleGenerator.h"

#include "AudioMixdown.h"
#include "SpeechModelDownload.h"
#include "SpeechModelSource.h"
#include "TranscriberLoader.h"
#include "project/RecordMetadata.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

namespace {
// One test for missing metadata, an unset path and a file that is gone: the first two arrive here
// as an empty or unresolvable path.
bool usable(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString appDataModels()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/models");
}
} // namespace

SubtitleGenerator::PreparedAudio SubtitleGenerator::prepareAudio(SubtitleAudioSource source,
                                                                 const QJSValue &onStateChanged)
{
    // A recording stores its audio files relative to the assets folder.
    const QString systemPath = m_metadata ? m_metadata->resolveAssetFile(m_metadata->audioPath) : QString();
    const QString microphonePath = m_metadata ? m_metadata->resolveAssetFile(m_metadata->microphonePath) : QString();
    const bool systemUsable = usable(systemPath);
    const bool microphoneUsable = usable(microphonePath);
    qDebug().noquote() << "字幕生成音频检查 - 系统音频:" << systemPath << "存在:" << systemUsable;
    qDebug().noquote() << "字幕生成音频检查 - 麦克风音频:" << microphonePath << "存在:" << microphoneUsable;
    qDebug().noquote() << "字幕生成音频源类型:" << int(source);

    // A request for one source does not fall back to the other; it returns an empty path, which
    // doGenerate turns into a failure message. Only the mixed mode makes do with whichever
    // recording exists.
    switch (source) {
    case AudioSource_Microphone:
        if (microphoneUsable) {
            qDebug().noquote() << "使用麦克风音频生成字幕:" << microphonePath;
            return {microphonePath, false};
        }
        qWarning().noquote() << "麦克风音频不可用";
        return {};
    case AudioSource_System:
        if (systemUsable) {
            qDebug().noquote() << "使用系统音频生成字幕:" << systemPath;
            return {systemPath, false};
        }
        qWarning().noquote() << "系统音频不可用";
        return {};
    case AudioSource_Mixed:
        if (systemUsable && microphoneUsable) {
            qDebug().noquote() << "系统音频和麦克风音频都存在，进行混音";
            // The mix runs within this call, so the state is announced before it begins. With just
            // one usable recording there is nothing to mix and this state is skipped.
            changeState(SubtitleState_Mixing, onStateChanged);
            // Eight characters of a random UUID give a name such as "mixed_audio_1a2b3c4d.wav",
            // which keeps it apart from a file left by an earlier request.
            const QString name = QStringLiteral("mixed_audio_%1.wav")
                                     .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));
            const QString output = m_metadata->assetPath() + QLatin1Char('/') + name;
            if (AudioMixdown::mix(systemPath, microphonePath, output)) {
                qDebug().noquote() << "混音成功，临时文件:" << output;
                // The flag hands the file over to the caller for removal at the end of the
                // request. Recordings are returned with false, since they belong to the project
                // and must survive.
                return {output, true};
            }
            qWarning().noquote() << "混音失败，回退使用系统音频";
            // A failed mix does not fail the request; it goes on with the system audio alone, so
            // microphone speech is absent from the result.
            return {systemPath, false};
        }
        if (systemUsable) {
            qDebug().noquote() << "混音模式：仅系统音频可用，使用系统音频:" << systemPath;
            return {systemPath, false};
        }
        if (microphoneUsable) {
            qDebug().noquote() << "混音模式：仅麦克风音频可用，使用麦克风音频:" << microphonePath;
            return {microphonePath, false};
        }
        qWarning().noquote() << "没有可用的音频文件";
        return {};
    }
    return {};
}

QString SubtitleGenerator::modelFolder() const
{
    // Worked out on each call, so a changed modelStoragePath applies from the next lookup without
    // anything to refresh.
    return m_modelStoragePath.isEmpty() ? appDataModels() : m_modelStoragePath;
}

QString SubtitleGenerator::modelFileName(WhisperModelType type) const
{
    // The name does double duty: startModelDownload also appends it to the download address and
    // looks up the digest by it, so a new name needs a matching entry there.
    QString name;
    switch (type) {
    case WhisperModel_Small:
        name = QStringLiteral("ggml-small.bin");
        break;
    case WhisperModel_Medium:
        name = QStringLiteral("ggml-medium.bin");
        break;
    default:
        name = QStringLiteral("ggml-base.bin");
        break;
    }
    return modelFolder() + QLatin1Char('/') + name;
}

bool SubtitleGenerator::loadWhisperModel(const QString &modelPath)
{
    // Works beside the request chain: it changes neither subtitleState nor m_requestInFlight,
    // calls no callbacks and gives its result as the return value.
    TranscriberLoader *transcriberLoader = loader();
    if (!transcriberLoader->isLoaded() && !transcriberLoader->load()) {
        qWarning().noquote() << "无法加载转录插件:" << transcriberLoader->lastError();
        return false;
    }
    if (!transcriberLoader->transcriber()) {
        qWarning().noquote() << "转录器实例不可用";
        return false;
    }
    QString path = modelPath;
    if (path.isEmpty()) {
        const QString programFolder = QCoreApplication::applicationDirPath();
        // The folder counts before the name: a small model in the program's own folder is chosen
        // over a base model in the application-data folder. Within one folder the order of the
        // names decides.
        const QStringList folders = {programFolder + QStringLiteral("/models"), appDataModels(),
                                     programFolder + QStringLiteral("/../../../third_party/whisper/models")};
        const QStringList names = {QStringLiteral("ggml-base.bin"), QStringLiteral("ggml-small.bin"),
                                   QStringLiteral("ggml-medium.bin"), QStringLiteral("ggml-tiny.bin")};
        for (const QString &folder : folders) {
            for (const QString &name : names) {
                const QString candidate = folder + QLatin1Char('/') + name;
                // The loops run to their end, so the test for an empty path is what keeps the
                // first match.
                if (path.isEmpty() && QFileInfo::exists(candidate)) {
                    path = candidate;
                    qDebug().noquote() << "找到 Whisper 模型:" << path;
                }
            }
        }
    }
    if (path.isEmpty()) {
        qWarning().noquote() << "未找到 Whisper 模型文件";
        return false;
    }
    m_loadedModelPath = path;
    return transcriberLoader->loadModel(path);
}

void SubtitleGenerator::startModelDownload(WhisperModelType type)
{
    changeState(SubtitleState_Downloading, m_callbacks.onStateChanged);
    const QString folder = modelFolder();
    // mkpath also creates missing parent folders. The folder must exist before the download begins
    // writing into it.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        reportFailure(QStringLiteral("无法创建模型存储目录: %1").arg(folder), m_callbacks);
        return;
    }
    // Created on the first download, owned by this object and reused, so the signals are connected
    // once. The handlers read m_callbacks when they fire, which works because only one request
    // runs at a time.
    if (!m_download) {
        m_download = new SpeechModelDownload(this);
        connect(m_download, &SpeechModelDownload::progress, this, &SubtitleGenerator::onModelDownloadProgress);
        connect(m_download, &SpeechModelDownload::finished, this, [this] { startTranscription(); });
        connect(m_download, &SpeechModelDownload::failed, this,
                [this](const QString &message) { reportFailure(message, m_callbacks); });
    }
    const SpeechModelSource source = SpeechModelSource::fromSettings();
    const QString modelPath = modelFileName(type);
    const QString fileName = QFileInfo(modelPath).fileName();
    // No separator is added, so baseUrl has to end with its own.
    const QString url = source.baseUrl + fileName;
    QString error;
    // A download that cannot start gives its reason through error; later failures arrive through
    // the failed signal instead.
    if (!m_download->start(url, modelPath, source.digests.value(fileName), source.transferTimeoutMs, &error)) {
        reportFailure(error, m_callbacks);
        return;
    }
    qDebug().noquote() << "开始下载模型:" << url;
}

void SubtitleGenerator::cancelModelDownload()
{
    // The object is missing until a first download, so the destructor can call this without
    // checking.
    if (m_download)
        m_download->cancel();
}

void SubtitleGenerator::onModelDownloadProgress(qint64 received, qint64 expected)
{
    // An unknown total counts as 0 percent and avoids a division by zero; 50 of 200 bytes gives
    // 25.
    const float percent = expected > 0 ? float(received) / float(expected) * 100.0f : 0.0f;
    qDebug().noquote() << "下载进度:" << received << "/" << expected << QStringLiteral("(%1%)").arg(double(percent));
    emit modelDownloadProgress(received, expected, percent);
    // QJSValue has no 64-bit integer constructor, so the byte counts are passed as doubles, which
    // are exact up to 2^53.
    call(m_callbacks.onDownloadProgress, {QJSValue(double(received)), QJSValue(double(expected)), QJSValue(double(percent))});
}
