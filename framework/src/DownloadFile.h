#pragma once

#include <QMutex>
#include <QString>
#include <QThread>

class HttpDownload;

// Runs one HttpDownload on a thread of its own, forwards its progress and reports the outcome.
// Set url, md5 and saveDir before startDownLoadModel(); call stopDownLoad() (the destructor does)
// before the object goes away.
class DownloadFile : public QThread
{
    Q_OBJECT
public:
    explicit DownloadFile(QObject *parent = nullptr);
    ~DownloadFile() override;

    Q_INVOKABLE void startDownLoadModel();
    Q_INVOKABLE void stopDownLoad();

    void setUrl(const QString &url) { m_url = url; }
    void setMd5(const QString &md5) { m_md5 = md5; }
    // The target folder; a missing trailing slash is added.
    void setSaveDir(const QString &saveDir);
    QString saveDir() const { return m_saveDir; }
    // After a run: the downloaded file, or empty when the run failed.
    QString filePath() const;

    bool asyncDownload(const QString &url, const QString &md5, QString &msg);

    // Extracts a ".zip" archive (suffix in any case) into targetFolder. Entries with an
    // absolute path, a ".." step, or a link leading out of the folder are not written, and
    // the result is then false.
    static bool extractZip(const QString &archivePath, const QString &targetFolder);

signals:
    void downloadFinish(bool status, QString msg);
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);

protected:
    void run() override;

private:
    mutable QMutex m_mutex;
    HttpDownload *m_download = nullptr;
    bool m_stopRequested = false;
    QString m_url;
    QString m_md5;
    QString m_saveDir;
    QString m_filePath;
};
