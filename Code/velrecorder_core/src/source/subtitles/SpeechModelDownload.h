#pragma once

#include "SpeechModelSource.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QObject>
#include <QString>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// One speech-model download over HTTPS into "<model file>.downloading" beside the model. The
// file takes the model's name, by an atomic rename, only after the answer was a complete 200
// whose content starts like a ggml model and, when the source lists a digest for the file,
// hashes to it. Every failure and a cancel remove the temporary file; nothing else is touched.
class SpeechModelDownload : public QObject
{
    Q_OBJECT

public:
    explicit SpeechModelDownload(QObject *parent = nullptr);
    ~SpeechModelDownload() override;

    // Opens the temporary file (truncating one of that name) and sends the request. False,
    // with the message in `error`, when the temporary file cannot be opened.
    bool start(const QString &url, const QString &modelPath, const SpeechModelSource::Digest &digest,
               int transferTimeoutMs, QString *error);
    // Stops the transfer and removes the temporary file; reports nothing.
    void cancel();
    bool isRunning() const { return m_reply != nullptr; }

    static QString temporaryPath(const QString &modelPath);

signals:
    void progress(qint64 bytesReceived, qint64 bytesTotal);
    void finished(const QString &modelPath);
    void failed(const QString &message);

private:
    void onReadyRead();
    void onFinished();
    void fail(const QString &reason);
    void release();
    QString checkContent(const QNetworkReply *reply) const;

    QNetworkAccessManager *m_manager = nullptr;
    QNetworkReply *m_reply = nullptr;
    QFile m_file;
    QString m_modelPath;
    SpeechModelSource::Digest m_digest;
    std::unique_ptr<QCryptographicHash> m_hash;
    QByteArray m_head; // the first bytes, for the format check
    QByteArray m_chunk;
    qint64 m_written = 0;
    bool m_writeFailed = false;
};
