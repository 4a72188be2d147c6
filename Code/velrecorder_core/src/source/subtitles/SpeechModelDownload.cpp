/*
 * The reply to one GET request is streamed into a temporary file, while its first bytes, its size
 * and an optional hash are gathered, so the final check needs no second read. start() resets that
 * state, onReadyRead() drains the reply, onFinished() checks and renames, and release() ends
 * success, failure and cancel alike. A non-null m_reply means a download is running; release()
 * clears it before aborting, and both slots return when it is null. The final signals come after
 * release(), so a receiver finds the object idle.
 */
#include "SpeechModelDownload.h"

#include <QDebug>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <cstdio>

namespace {
// 1 MiB per read; the socket buffer below holds up to four such chunks.
constexpr int ChunkSize = 1 << 20;
// Bounded, so that a disk slower than the network makes the socket wait instead of memory grow.
constexpr qint64 ReadBufferSize = 4 << 20;

// Every whisper.cpp model file starts with the ggml magic 0x67676d6c, little-endian.
const QByteArray GgmlMagic = QByteArrayLiteral("lmgg");

// The length the final response announced, or -1. Qt may join a followed redirect's headers
// with the final response's ("Content-Length: 7, 200000"), so the last value counts.
qint64 announcedLength(const QNetworkReply *reply)
{
    const QByteArray value = reply->rawHeader("Content-Length");
    if (value.isEmpty())
        return -1;
    bool ok = false;
    const qint64 length = value.split(',').last().trimmed().toLongLong(&ok);
    // -1 also stands for a value that is no number or is negative; checkContent() then skips the
    // length comparison.
    return ok && length >= 0 ? length : -1;
}
} // namespace

SpeechModelDownload::SpeechModelDownload(QObject *parent)
    : QObject(parent)
{
}

SpeechModelDownload::~SpeechModelDownload()
{
    cancel();
}

// The suffix keeps the file in the model's own directory, which rename() relies on: it cannot move
// a file to another file system.
QString SpeechModelDownload::temporaryPath(const QString &modelPath)
{
    return modelPath + QStringLiteral(".downloading");
}

bool SpeechModelDownload::start(const QString &url, const QString &modelPath,
                                const SpeechModelSource::Digest &digest, int transferTimeoutMs,
                                QString *error)
{
    cancel();
    const QUrl address(url);
    // Checked before the temporary file is opened, so a refused address changes nothing on disk.
    if (address.scheme() != QLatin1String("https") || address.host().isEmpty()) {
        *error = QStringLiteral("模型下载失败: 下载地址不是 HTTPS 地址: %1").arg(url);
        return false;
    }
    m_modelPath = modelPath;
    m_digest = digest;
    // Without a listed digest there is no hash object, and both the hashing and the final
    // comparison are left out.
    m_hash = digest.hex.isEmpty() ? nullptr : std::make_unique<QCryptographicHash>(digest.algorithm);
    m_head.clear();
    m_written = 0;
    m_writeFailed = false;
    m_file.setFileName(temporaryPath(modelPath));
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("无法创建临时下载文件: %1").arg(m_file.fileName());
        return false;
    }

    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    QNetworkRequest request{address};
    // Redirects are followed, never from HTTPS to HTTP; certificates are always verified.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // When it runs out, Qt aborts the reply, which reaches onFinished() as OperationCanceledError.
    request.setTransferTimeout(transferTimeoutMs);
    m_reply = m_manager->get(request);
    m_reply->setReadBufferSize(ReadBufferSize);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &SpeechModelDownload::progress);
    connect(m_reply, &QNetworkReply::readyRead, this, &SpeechModelDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &SpeechModelDownload::onFinished);
    return true;
}

void SpeechModelDownload::onReadyRead()
{
    if (!m_reply || m_writeFailed || !m_file.isOpen())
        return;
    // An error page is not written into the model's place.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The body stays unread; checkContent() turns the status into the message once the reply has
    // finished.
    if (status != 200)
        return;
    if (m_chunk.isEmpty())
        m_chunk.resize(ChunkSize);
    qint64 read = 0;
    while ((read = m_reply->read(m_chunk.data(), m_chunk.size())) > 0) {
        // Flushed per chunk, so that a full disk shows up here and stops the transfer instead of
        // surfacing at the end.
        if (m_file.write(m_chunk.constData(), read) != read || !m_file.flush()) {
            qWarning().noquote() << "写入临时下载文件失败:" << m_file.fileName() << m_file.errorString();
            // Set before abort(), which can run onFinished() at once; that tests this flag before
            // the cancel error. Nothing of the reply may be used after it.
            m_writeFailed = true;
            m_reply->abort();
            return;
        }
        // The first read may be shorter than the magic: with 1 byte now, the next read adds the
        // missing 3.
        if (m_head.size() < GgmlMagic.size())
            m_head += QByteArray(m_chunk.constData(), qMin<qint64>(read, GgmlMagic.size() - m_head.size()));
        if (m_hash)
            m_hash->addData(QByteArrayView(m_chunk.constData(), read));
        m_written += read;
    }
}

QString SpeechModelDownload::checkContent(const QNetworkReply *reply) const
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        return QStringLiteral("HTTP 状态 %1").arg(status);
    const qint64 announced = announcedLength(reply);
    // With 600 bytes written of 1000 announced, the message reads 600/1000.
    if (announced >= 0 && m_written != announced)
        return QStringLiteral("下载不完整 (%1/%2 字节)").arg(m_written).arg(announced);
    if (m_head != GgmlMagic)
        return QStringLiteral("下载的内容不是 Whisper 模型文件");
    // toHex() gives lower case, so the listed digest must be lower case as well.
    if (m_hash && m_hash->result().toHex() != m_digest.hex)
        return QStringLiteral("模型文件校验失败");
    return {};
}

void SpeechModelDownload::onFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    if (m_writeFailed)
        return fail(QStringLiteral("写入临时下载文件失败"));
    // cancel() disconnects the reply before aborting it and a failed write has returned above,
    // which leaves the transfer timeout as the cause.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return fail(QStringLiteral("下载超时，长时间未收到数据"));
    if (reply->error() != QNetworkReply::NoError)
        return fail(reply->errorString());
    onReadyRead(); // whatever is still buffered
    if (m_writeFailed)
        return fail(QStringLiteral("写入临时下载文件失败"));
    const QString problem = checkContent(reply);
    if (!problem.isEmpty())
        return fail(problem);

    // Closed before the rename, so that an error in writing the last data is known while the old
    // model is still in place.
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("写入临时下载文件失败"));
    const QString temporary = m_file.fileName();
    // rename() replaces an older model in one step: it is never gone without a new one.
    if (QFileInfo(m_modelPath).isDir()
        || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_modelPath).constData()) != 0) {
        const QString message = QStringLiteral("无法重命名下载文件: %1 -> %2").arg(temporary, m_modelPath);
        release();
        emit failed(message);
        return;
    }
    qDebug().noquote() << "模型下载完成:" << m_modelPath;
    // The temporary name no longer exists after the rename, so the clean-up has no file to remove.
    release();
    emit finished(m_modelPath);
}

void SpeechModelDownload::fail(const QString &reason)
{
    release();
    emit failed(QStringLiteral("模型下载失败: %1").arg(reason));
}

void SpeechModelDownload::release()
{
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        // Cleared and disconnected before abort(), whose signals would otherwise lead back into
        // onFinished().
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        // Deferred, because this may be running inside a signal of the reply itself.
        reply->deleteLater();
    }
    if (m_file.isOpen())
        m_file.close();
    // exists() follows links and is false for a dangling one, hence the second test.
    if (QFileInfo::exists(m_file.fileName()) || QFileInfo(m_file.fileName()).isSymLink())
        QFile::remove(m_file.fileName());
    m_hash.reset();
}

void SpeechModelDownload::cancel()
{
    if (m_reply || m_file.isOpen())
        release();
}
