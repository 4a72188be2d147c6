#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QString>

#include <atomic>

class QNetworkReply;
class QUrl;

// Downloads one file synchronously on the calling thread. Data goes into "<target>_tmp_download"
// beside the target; only after the status, the length and the digest have been checked there is
// the target replaced, atomically. A failure leaves a previous target untouched and removes
// nothing but the temporary file.
class HttpDownload : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxRedirects = 10;

    HttpDownload(const QString &targetPath, const QString &expectedMd5);
    ~HttpDownload() override;

    qint64 getRemoteFileSize(const QString &url);
    bool download(const QString &url, QString &error);

    static bool checkFileMd5(const QString &path, const QString &expectedMd5);
    static bool removeFile(const QString &path, QString &error);
    // The last path segment of a URL as a plain file name; empty when it is unusable
    // (empty, ".", "..", hidden, or carrying separators or control characters).
    static QString safeFileNameFromUrl(const QUrl &url);
    // A URL as it may appear in logs: no user info, query or fragment.
    static QString urlForLog(const QUrl &url);

    QString finishedFilePath() const { return m_finishedFilePath; }
    QString tempFilePath() const { return m_tempFilePath; }
    qint64 remoteSize() const { return m_remoteSize; }

    // Asks a running download to stop; safe from any thread.
    void requestStop();
    // Limits for the whole transfer and for a transfer without data (milliseconds).
    void setTimeouts(int transferMs, int stallMs);

signals:
    void sigDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);

private slots:
    void onReadyRead();

private:
    void prepareTempFile(const QString &targetPath);
    void removeTempFile();
    bool fail(QString &error, const QString &message);

    QString m_tempFilePath;
    QString m_targetPath;
    QString m_finishedFilePath;
    qint64 m_remoteSize = 0;
    qint64 m_written = 0;
    QByteArray m_chunk;
    QNetworkReply *m_reply = nullptr;
    QFile m_file;
    QString m_expectedMd5;
    bool m_hasMd5 = false;
    bool m_writeFailed = false;
    QEventLoop m_eventLoop;
    std::atomic_bool m_stopRequested{false};
    int m_transferTimeoutMs = 1800000;
    int m_stallTimeoutMs = 60000;
};
