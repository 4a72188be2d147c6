#pragma once

#include "subtitles/SubtitleListModel.h"

#include <QJSValue>
#include <QObject>
#include <QVariantMap>

#include <memory>

// The subtitle generator as the subtitle page sees it, driven by the test: it keeps the
// callbacks of the last request and reports whatever the test tells it to, in the order the
// test chooses. Like the real one it takes one run at a time: a run lasts until its end is
// reported (completed or failed) or its download is cancelled; a cancelled transcription lasts
// until the test reports the plug-in's stop. The list model is the real one, loaded from an SRT
// file.
class FakeSubtitleGenerator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasSubtitle READ hasSubtitle NOTIFY hasSubtitleChanged)
    Q_PROPERTY(QString subtitleFilePath MEMBER m_subtitleFilePath NOTIFY subtitleFilePathChanged)
    Q_PROPERTY(SubtitleListModel *subtitleListModel READ subtitleListModel NOTIFY subtitleListModelChanged)
    Q_PROPERTY(bool canGenerateSubtitle MEMBER m_canGenerate NOTIFY canGenerateChanged)
    Q_PROPERTY(bool subtitleFeatureAvailable READ subtitleFeatureAvailable NOTIFY canGenerateChanged)
    Q_PROPERTY(QString modelStoragePath MEMBER m_modelStoragePath NOTIFY modelStoragePathChanged)
    // What the page asked: "requests" (each {language, model, source}), "cancels", "moves", and
    // "refusals" (starts refused as busy).
    Q_PROPERTY(QVariantMap calls READ calls NOTIFY callsChanged)

public:
    using QObject::QObject;

    bool hasSubtitle() const { return m_model->count() > 0; }
    SubtitleListModel *subtitleListModel() { return m_model.get(); }
    bool subtitleFeatureAvailable() const { return hasSubtitle() || m_canGenerate; }
    QVariantMap calls() const
    {
        return {{QStringLiteral("requests"), m_requests}, {QStringLiteral("cancels"), m_cancels},
                {QStringLiteral("moves"), m_moves}, {QStringLiteral("refusals"), m_refusals}};
    }

    Q_INVOKABLE void doGenerate(const QString &language, int modelType, int audioSource, const QJSValue &onProgress,
                                const QJSValue &onSuccess, const QJSValue &onFailure,
                                const QJSValue &onDownloadProgress, const QJSValue &onStateChanged)
    {
        if (m_inFlight) {
            ++m_refusals;
            emit callsChanged();
            call(onFailure, {QStringLiteral("busy")});
            return;
        }
        m_inFlight = true;
        m_lastState = 0;
        m_requests.append(QVariantMap{{QStringLiteral("language"), language},
                                      {QStringLiteral("model"), modelType},
                                      {QStringLiteral("source"), audioSource},
                                      {QStringLiteral("modelStoragePath"), m_modelStoragePath}});
        m_onProgress = onProgress;
        m_onSuccess = onSuccess;
        m_onFailure = onFailure;
        m_onDownload = onDownloadProgress;
        m_onState = onStateChanged;
        emit callsChanged();
    }
    Q_INVOKABLE void cancelSubtitleGeneration()
    {
        ++m_cancels;
        // A download stops at once; a transcription when its stop is reported.
        if (m_lastState < 4)
            m_inFlight = false;
        emit callsChanged();
    }
    Q_INVOKABLE void adjustSubtitleVerticalPosition(bool moveUp)
    {
        m_moves.append(moveUp);
        emit callsChanged();
    }

    // The test's side: the last request's callbacks.
    Q_INVOKABLE void reportState(int state)
    {
        m_lastState = state;
        if (state == 6 || state == 7)
            m_inFlight = false;
        call(m_onState, {state});
    }
    Q_INVOKABLE void reportFailure(const QString &message)
    {
        m_inFlight = false;
        call(m_onFailure, {message});
    }
    Q_INVOKABLE void reportProgress(double fraction) { call(m_onProgress, {fraction}); }
    Q_INVOKABLE void reportDownload(double received, double total)
    {
        call(m_onDownload, {received, total, total > 0 ? received / total * 100 : 0});
    }
    // Loads `srtPath` into the list and reports the success as the generator does.
    Q_INVOKABLE bool succeed(const QString &srtPath)
    {
        if (!m_model->loadFromFile(srtPath))
            return false;
        m_subtitleFilePath = srtPath;
        emit subtitleFilePathChanged();
        emit hasSubtitleChanged();
        m_inFlight = false;
        reportState(6);
        call(m_onSuccess, {srtPath});
        return true;
    }
    Q_INVOKABLE bool loadSubtitles(const QString &srtPath)
    {
        if (!m_model->loadFromFile(srtPath))
            return false;
        m_subtitleFilePath = srtPath;
        emit subtitleFilePathChanged();
        emit hasSubtitleChanged();
        return true;
    }
    Q_INVOKABLE void reset()
    {
        m_requests.clear();
        m_cancels = 0;
        m_refusals = 0;
        m_inFlight = false;
        m_lastState = 0;
        m_moves.clear();
        m_model = std::make_unique<SubtitleListModel>();
        emit subtitleListModelChanged();
        m_subtitleFilePath.clear();
        m_canGenerate = true;
        emit canGenerateChanged();
        emit subtitleFilePathChanged();
        emit hasSubtitleChanged();
        emit callsChanged();
    }

signals:
    void hasSubtitleChanged();
    void subtitleFilePathChanged();
    void canGenerateChanged();
    void modelStoragePathChanged();
    void callsChanged();
    void subtitleListModelChanged();

private:
    static void call(QJSValue callback, const QJSValueList &arguments)
    {
        if (callback.isCallable())
            callback.call(arguments);
    }

    std::unique_ptr<SubtitleListModel> m_model = std::make_unique<SubtitleListModel>();
    QString m_subtitleFilePath;
    QString m_modelStoragePath;
    bool m_canGenerate = true;
    QVariantList m_requests;
    int m_cancels = 0;
    int m_refusals = 0;
    bool m_inFlight = false;
    int m_lastState = 0;
    QVariantList m_moves;
    QJSValue m_onProgress, m_onSuccess, m_onFailure, m_onDownload, m_onState;
};
