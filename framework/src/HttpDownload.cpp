/*
 * Downloads in two requests: a HEAD that asks for the size, then a GET whose body onReadyRead()
 * appends to the temporary file. Both run on the calling thread inside m_eventLoop, which blocks
 * the caller while network events, timers and a queued stop are still handled. After the GET's
 * loop ends, download() works through stop, time limit, HTTP status, length and digest in that
 * order, and only then renames the temporary file to the target. Failures found there go through
 * fail(), which removes the temporary file; a stop does not.
 */
#include "HttpDownload.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {
const QString kTempSuffix = QStringLiteral("_tmp_download");
constexpr int kChunkSize = 1 << 20;
constexpr qint64 kReadBufferSize = 4 << 20;

QNetworkRequest makeRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    // Qt follows redirects itself, never from HTTPS to HTTP, and at most a bounded number of times.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(HttpDownload::kMaxRedirects);
    return request;
}

// The length the final response announced, or -1. Qt 6.4 sometimes keeps the headers of a
// followed redirect and joins them with the final response's ("Content-Length: 7, 200000"), so
// the last value counts.
qint64 announcedLength(const QNetworkReply *reply)
{
    const QByteArray value = reply->rawHeader("Content-Length");
    if (value.isEmpty())
        return -1;
    bool ok = false;
    const qint64 length = value.split(',').last().trimmed().toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

QString statusMessage(int status)
{
    switch (status) {
    case 405:
        return QStringLiteral("token不存在或token已过期请退出重启程序！");
    case 404:
        return QStringLiteral("文件不存在,请检查文件目录！");
    case 412:
        return QStringLiteral("token和path不能为空！");
    default:
        return {};
    }
}
} // namespace

HttpDownload::HttpDownload(const QString &targetPath, const QString &expectedMd5)
    : m_expectedMd5(expectedMd5.toUpper())
    , m_hasMd5(!expectedMd5.isEmpty())
{
    prepareTempFile(targetPath);
}

HttpDownload::~HttpDownload()
{
    m_file.close();
}

void HttpDownload::prepareTempFile(const QString &targetPath)
{
    m_targetPath = targetPath;
    const QString folder = QFileInfo(targetPath).absolutePath();
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
        qDebug() << "naro-0x10000091:" << "create path false";
    m_tempFilePath = targetPath + kTempSuffix;
    // A leftover that cannot be removed is truncated when the first data arrives.
    if (QFileInfo(m_tempFilePath).isFile() && !QFile::remove(m_tempFilePath))
        qDebug() << "naro-0x10000092:" << "remove file error:" << m_tempFilePath;
    m_file.setFileName(m_tempFilePath);
}

// The flag is set before the loop is told to quit, so download() finds it when it wakes. quit() is
// posted rather than called, because a direct call before exec() would be lost, while a posted one
// is delivered once the loop runs.
void HttpDownload::requestStop()
{
    m_stopRequested = true;
    QMetaObject::invokeMethod(&m_eventLoop, "quit", Qt::QueuedConnection);
}

void HttpDownload::setTimeouts(int transferMs, int stallMs)
{
    m_transferTimeoutMs = transferMs;
    m_stallTimeoutMs = stallMs;
}

QString HttpDownload::urlForLog(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toDisplayString();
}

QString HttpDownload::safeFileNameFromUrl(const QUrl &url)
{
    // The last segment of the encoded path, so that an encoded separator stays inside it and is refused.
    const QString encoded = url.path(QUrl::FullyEncoded);
    // For "/files/My%20App.zip" this gives "My App.zip"; for "/files/a%2Fb.zip" the segment
    // decodes to "a/b.zip", which the loop below refuses.
    const QString name = QUrl::fromPercentEncoding(encoded.mid(encoded.lastIndexOf(QLatin1Char('/')) + 1).toLatin1());
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return {};
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return {};
    }
    return name;
}

// Returns -1 when the size is unknown: on a timeout, a status other than 200 or no length header.
// The headers are enough, so the wait does not last until the reply has finished.
qint64 HttpDownload::getRemoteFileSize(const QString &url)
{
    QNetworkRequest request = makeRequest(QUrl(url));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("halvex-downloader/1.0"));
    QNetworkAccessManager manager;
    m_reply = manager.head(request);
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &m_eventLoop, &QEventLoop::quit);
    // The headers of a redirect are not the answer: Qt follows it and the final response's come.
    QNetworkReply *reply = m_reply;
    connect(m_reply, &QNetworkReply::metaDataChanged, &m_eventLoop, [this, reply] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 300 || status >= 400)
            m_eventLoop.quit();
    });
    connect(m_reply, &QNetworkReply::finished, &m_eventLoop, &QEventLoop::quit);
    timer.start(60000);
    m_eventLoop.exec();

    qint64 size = -1;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A single-shot timer that is no longer active has fired, so the wait timed out.
    if (timer.isActive() && status == 200) {
        const qint64 length = announcedLength(m_reply);
        if (length >= 0) {
            size = length;
        } else {
            const QByteArray accept = m_reply->rawHeader("Accept-Length");
            if (!accept.isEmpty()) {
                bool ok = false;
                size = accept.toLongLong(&ok);
                if (!ok)
                    size = 0;
            }
        }
    }
    m_reply->abort();
    m_reply->deleteLater();
    // The reply dies with the local manager, so the member must not keep pointing to it.
    m_reply = nullptr;
    return size;
}

void HttpDownload::onReadyRead()
{
    if (!m_reply || m_writeFailed)
        return;
    // Opened on the first data, so a response without a body leaves no temporary file, which
    // download() counts as a failure. The status is not looked at here: the body of an error page
    // can land in the file too, until fail() removes it.
    if (!m_file.isOpen() && !m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug() << "vorEV-0x10000024:" << "open file error";
        // Set before abort(), which emits finished and ends the loop in download(), where the flag
        // is then checked.
        m_writeFailed = true;
        m_reply->abort();
        return;
    }
    // Through one reused buffer: a fresh allocation per chunk costs a page fault per page.
    if (m_chunk.isEmpty())
        m_chunk.resize(kChunkSize);
    qint64 read = 0;
    while ((read = m_reply->read(m_chunk.data(), m_chunk.size())) > 0) {
        if (m_file.write(m_chunk.constData(), read) != read) {
            qDebug() << "naro-0x1000009C:" << "write file error";
            m_writeFailed = true;
            m_reply->abort();
            return;
        }
        m_written += read;
    }
}

void HttpDownload::removeTempFile()
{
    m_file.close();
    // A separate string keeps a failed removal from replacing the reason of the failed download.
    QString error;
    if (QFileInfo(m_tempFilePath).isFile())
        removeFile(m_tempFilePath, error);
}

// An empty message leaves the caller's text in error as it was, as after the overall time limit.
bool HttpDownload::fail(QString &error, const QString &message)
{
    if (!message.isEmpty())
        error = message;
    removeTempFile();
    return false;
}

bool HttpDownload::download(const QString &url, QString &error)
{
    m_remoteSize = getRemoteFileSize(url);
    // Reading the flag also clears it, so a stop ends one call and the object can be used again.
    // This call has written nothing yet, so there is nothing to remove.
    if (m_stopRequested.exchange(false))
        return false;

    const QUrl requestUrl(QString(url).replace(QLatin1Char('\\'), QLatin1Char('/')), QUrl::TolerantMode);
    QNetworkRequest request = makeRequest(requestUrl);
    // Limits silence, not duration: Qt aborts the reply when no data moves for this long, and that
    // shows up below as a network error. The timer further down bounds the whole transfer, even a
    // steady one.
    request.setTransferTimeout(m_stallTimeoutMs);
    QNetworkAccessManager manager;
    m_reply = manager.get(request);
    // Bounded: when the disk is slower than the network the socket waits instead of memory growing.
    m_reply->setReadBufferSize(kReadBufferSize);
    // Resets the state of an earlier call; closing the file makes onReadyRead() reopen it
    // truncated.
    m_written = 0;
    m_writeFailed = false;
    m_file.close();

    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // Qt reports -1 for an unknown total, so the HEAD's size steps in: with a HEAD size of
        // 200000, 200000 is reported. If neither is known, total stays below 10000 and nothing is
        // sent; an announced total of 50000 is sent even without a HEAD size.
        if (total <= 0)
            total = m_remoteSize;
        if (m_remoteSize <= 0 && total < 10000)
            return;
        emit sigDownloadProgress(received, total);
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, &m_eventLoop, &QEventLoop::quit);
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &m_eventLoop, &QEventLoop::quit);
    timer.start(m_transferTimeoutMs);
    // finished would not come again for a reply that is already done, and the loop would wait for
    // the timer.
    if (!m_reply->isFinished())
        m_eventLoop.exec();

    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    // Runs on every way out from here, before the local manager is destroyed. Disconnecting first
    // keeps the finished signal of abort() from reaching this object.
    const auto dispose = qScopeGuard([reply] {
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    });
    // A stop leaves the temporary file and error as they are; the next HttpDownload for this
    // target removes the file.
    if (m_stopRequested.exchange(false)) {
        m_file.close();
        return false;
    }
    if (!timer.isActive())
        return fail(error, QString());
    timer.stop();
    onReadyRead(); // anything left in the reply's buffer

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString message = statusMessage(status);
    if (!message.isEmpty())
        return fail(error, message);

    const qint64 announced = announcedLength(reply);
    // With 200000 announced and 150000 written the transfer counts as truncated; an announced 0 or
    // -1 skips the comparison.
    const bool truncated = announced > 0 && m_written != announced;
    if (reply->error() != QNetworkReply::NoError || status != 200 || m_writeFailed || truncated
        || !QFileInfo(m_tempFilePath).isFile()) {
        const QString text = reply->error() != QNetworkReply::NoError ? reply->errorString()
            : truncated ? QStringLiteral("Incomplete download: %1 of %2 bytes").arg(m_written).arg(announced)
                        : QStringLiteral("Download failed with HTTP status %1").arg(status);
        qDebug().noquote() << "naro-0x1000009A:"
                           << QStringLiteral("code:%1\r\n errorCode=%2\r\n errorMsg=%3\r\n url = %4")
                                  .arg(status).arg(int(reply->error())).arg(text, urlForLog(requestUrl));
        return fail(error, text);
    }

    // Flushes QFile's buffer, which the digest check and the rename need, as both work on the file
    // by its path.
    m_file.close();
    if (m_hasMd5 && !checkFileMd5(m_tempFilePath, m_expectedMd5))
        return fail(error, QStringLiteral("校验文件失败，请稍后再试！"));

    // Only a file is ever replaced; a folder of that name is left alone.
    if (QFileInfo(m_targetPath).isDir()) {
        qDebug() << "naro-0x10000093:" << "target is a folder:" << m_targetPath;
        return fail(error, QStringLiteral("更改文件错误，请稍后再试！"));
    }
    // On POSIX systems std::rename() replaces an existing target, which QFile::rename() refuses to
    // do. Both names are in one folder, so no copy between file systems is needed.
    if (std::rename(QFile::encodeName(m_tempFilePath).constData(), QFile::encodeName(m_targetPath).constData()) != 0) {
        qDebug() << "naro-0x10000095:" << "renameError:" << m_tempFilePath;
        return fail(error, QStringLiteral("更改文件错误，请稍后再试！"));
    }
    m_finishedFilePath = m_targetPath;
    return true;
}

bool HttpDownload::checkFileMd5(const QString &path, const QString &expectedMd5)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "文件错误，请重新下载！";
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&file);
    const QString actual = QString::fromLatin1(hash.result().toHex().toUpper());
    if (actual == expectedMd5.toUpper())
        return true;
    qDebug() << "naro-0x10000098:" << "MD5 Error" << QStringLiteral("fileMd5=%1; serverMd5=%2").arg(actual, expectedMd5);
    return false;
}

bool HttpDownload::removeFile(const QString &path, QString &error)
{
    QFile file(path);
    // Make sure the owner may write; the rights of others are left as they are.
    if (!file.setPermissions(file.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                             | QFileDevice::WriteUser))
        qDebug() << "HttpDownload file setPermissions error:" << file.errorString();
    // Tried even when the rights could not be changed, since on POSIX systems removal depends on
    // the folder's rights, not the file's.
    if (!file.remove()) {
        error = file.errorString();
        qDebug() << "HttpDownload文件删除失败:" << path << "   errorString:" << error << " FileError:" << file.error();
        return false;
    }
    return true;
}
