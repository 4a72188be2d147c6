#pragma once

#include "SubtitleListModel.h"
#include "TranscriptionTypes.h"
#include "velrecorder_core_global.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <memory>

class RecordMetadata;
class SpeechModelDownload;
class TranscriberLoader;

// Turns the speech recorded with a project into subtitles: picks or mixes the audio, makes sure
// the speech model is on disk (downloading it when missing), drives the speech-to-text plug-in
// and writes "out.srt" into the project's asset folder, which it records in the project and
// loads into its list model. Every step is reported through `subtitleState`, signals and up to
// five JavaScript callbacks of the request. One request runs at a time.
class VELRECORDER_CORE_EXPORT SubtitleGenerator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("SubtitleGenerator is handed out by the editor")
    Q_PROPERTY(float subtitleProgress READ subtitleProgress NOTIFY subtitleProgressChanged)
    Q_PROPERTY(bool isSubtitleGenerating READ isSubtitleGenerating NOTIFY isSubtitleGeneratingChanged)
    Q_PROPERTY(QString modelStoragePath READ modelStoragePath WRITE setModelStoragePath NOTIFY modelStoragePathChanged)
    Q_PROPERTY(SubtitleGenerationState subtitleState READ subtitleState NOTIFY subtitleStateChanged)
    Q_PROPERTY(QStringList optionLanguages READ optionLanguages CONSTANT)
    Q_PROPERTY(SubtitleListModel *subtitleListModel READ subtitleListModel NOTIFY subtitleListModelChanged)
    Q_PROPERTY(QString subtitleFilePath READ subtitleFilePath NOTIFY subtitleFilePathChanged)
    Q_PROPERTY(bool hasSubtitle READ hasSubtitle NOTIFY hasSubtitleChanged)
    Q_PROPERTY(bool canGenerateSubtitle READ canGenerateSubtitle CONSTANT)
    Q_PROPERTY(bool subtitleFeatureAvailable READ subtitleFeatureAvailable CONSTANT)

public:
    enum SubtitleGenerationState {
        SubtitleState_Idle = 0,
        SubtitleState_Mixing = 1,
        SubtitleState_CheckingModel = 2,
        SubtitleState_Downloading = 3,
        SubtitleState_LoadingModel = 4,
        SubtitleState_Transcribing = 5,
        SubtitleState_Completed = 6,
        SubtitleState_Failed = 7,
    };
    Q_ENUM(SubtitleGenerationState)

    enum WhisperModelType {
        WhisperModel_Base = 0,
        WhisperModel_Small = 1,
        WhisperModel_Medium = 2,
    };
    Q_ENUM(WhisperModelType)

    enum SubtitleAudioSource {
        AudioSource_Microphone = 0,
        AudioSource_System = 1,
        AudioSource_Mixed = 2,
    };
    Q_ENUM(SubtitleAudioSource)

    explicit SubtitleGenerator(RecordMetadata *metadata, QObject *parent = nullptr);
    ~SubtitleGenerator() override;

    float subtitleProgress() const { return m_subtitleProgress; }
    bool isSubtitleGenerating() const;
    QString modelStoragePath() const { return m_modelStoragePath; }
    void setModelStoragePath(const QString &path);
    SubtitleGenerationState subtitleState() const { return m_subtitleState; }
    QStringList optionLanguages() const { return m_optionLanguages; }
    SubtitleListModel *subtitleListModel() const { return m_subtitleListModel.get(); }
    QString subtitleFilePath() const;
    bool hasSubtitle() const;
    bool canGenerateSubtitle() const;
    bool subtitleFeatureAvailable() const { return hasSubtitle() || canGenerateSubtitle(); }

    Q_INVOKABLE void doGenerate(const QString &language = QStringLiteral("auto"),
                                SubtitleGenerator::WhisperModelType modelType = WhisperModel_Base,
                                SubtitleGenerator::SubtitleAudioSource audioSource = AudioSource_Microphone,
                                const QJSValue &onProgress = QJSValue(), const QJSValue &onSuccess = QJSValue(),
                                const QJSValue &onFailure = QJSValue(),
                                const QJSValue &onDownloadProgress = QJSValue(),
                                const QJSValue &onStateChanged = QJSValue());
    Q_INVOKABLE void cancelSubtitleGeneration();
    Q_INVOKABLE bool loadWhisperModel(const QString &modelPath = QString());
    Q_INVOKABLE bool isTranscriberAvailable();
    Q_INVOKABLE void adjustSubtitleVerticalPosition(bool moveUp);

    // The model file of a type in the model folder ("ggml-base.bin" for unknown types).
    QString modelFileName(WhisperModelType type) const;
    // `modelStoragePath`, or "models" in the application-data folder when it is empty.
    QString modelFolder() const;
    // The temporary mixed audio of the running request; empty when the audio was not mixed.
    QString mixedAudioPath() const { return m_mixedAudioPath; }

signals:
    void subtitleProgressChanged(float progress);
    void isSubtitleGeneratingChanged();
    void subtitleGenerationCompleted(const QString &srtPath);
    void subtitleGenerationFailed(const QString &error);
    void modelStoragePathChanged();
    void subtitleStateChanged(SubtitleGenerator::SubtitleGenerationState state);
    void modelDownloadProgress(qint64 bytesReceived, qint64 bytesTotal, float percent);
    void hasSubtitleChanged();
    void subtitleListModelChanged();
    void subtitleFilePathChanged();
    void subtitlePositionChanged();

private:
    struct Callbacks
    {
        QJSValue onProgress;
        QJSValue onSuccess;
        QJSValue onFailure;
        QJSValue onDownloadProgress;
        QJSValue onStateChanged;
    };
    struct PreparedAudio
    {
        QString path;
        bool temporary = false;
    };

    PreparedAudio prepareAudio(SubtitleAudioSource source, const QJSValue &onStateChanged);
    void checkModelAndGenerate(const QString &audioPath, const QString &srtPath, const QString &language,
                               WhisperModelType modelType, const Callbacks &callbacks);
    void startModelDownload(WhisperModelType type);
    void cancelModelDownload();
    void onModelDownloadProgress(qint64 received, qint64 expected);
    void startTranscription();
    void onModelLoaded(bool loaded, const QString &modelPath);
    void onTranscriptionCompleted(const TranscriptResult &result, const QString &srtPath, const Callbacks &callbacks);
    void onTranscriptionFailed(const QString &error, const Callbacks &callbacks);

    static void call(const QJSValue &callback, const QJSValueList &arguments);
    void changeState(SubtitleGenerationState state, const QJSValue &onStateChanged);
    void reportFailure(const QString &message, const Callbacks &callbacks);
    void endRequest();
    void disconnectTranscription();
    void removeMixedAudio();
    bool isBusy() const;
    TranscriberLoader *loader();

    RecordMetadata *m_metadata = nullptr;
    QStringList m_optionLanguages;
    TranscriberLoader *m_transcriberLoader = nullptr;
    QString m_loadedModelPath;
    float m_subtitleProgress = 0.0f;
    SpeechModelDownload *m_download = nullptr;
    QString m_modelStoragePath;
    SubtitleGenerationState m_subtitleState = SubtitleState_Idle;
    Callbacks m_callbacks;
    QString m_currentAudioPath;
    QString m_currentSrtPath;
    QString m_currentLanguage;
    WhisperModelType m_currentModelType = WhisperModel_Base;
    std::shared_ptr<SubtitleListModel> m_subtitleListModel;
    QString m_mixedAudioPath;

    // From the model check until the final report of the request (also after a cancel, until
    // the plug-in reports the cancelled task).
    bool m_requestInFlight = false;
    // This generator's task is with the plug-in.
    bool m_transcribing = false;
    std::array<QMetaObject::Connection, 3> m_transcriptionConnections;
    QMetaObject::Connection m_modelConnection;
    // The model load this generator asked for runs; a cancel arrived meanwhile.
    bool m_loadingModel = false;
    bool m_cancelledWhileLoading = false;
};
