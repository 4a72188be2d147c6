/*
 * Runs a blocking HTTP download on a worker thread and unpacks zip archives into a folder.
 * startDownLoadModel() starts the thread, run() hands the preset URL and digest to
 * asyncDownload(), and the outcome comes back through downloadFinish(). One mutex guards the
 * result path, the stop flag and the pointer to the current HttpDownload, so stopDownLoad() can
 * reach the transfer from another thread. extractZip() is independent of all this: it checks the
 * path and links of each entry against the target folder before libarchive writes it.
 */
#include "DownloadFile.h"

#include "HttpDownload.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QUrl>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

DownloadFile::DownloadFile(QObject *parent)
    : QThread(parent)
{
    setSaveDir(QCoreApplication::applicationDirPath() + QStringLiteral("/DownloadFile/"));
}

// Stops and joins the worker first, because destroying a QThread that still runs ends the program.
DownloadFile::~DownloadFile()
{
    stopDownLoad();
}

void DownloadFile::setSaveDir(const QString &saveDir)
{
    m_saveDir = saveDir.endsWith(QLatin1Char('/')) ? saveDir : saveDir + QLatin1Char('/');
}

QString DownloadFile::filePath() const
{
    const QMutexLocker locker(&m_mutex);
    return m_filePath;
}

void DownloadFile::startDownLoadModel()
{
    if (isRunning())
        return;
    {
        const QMutexLocker locker(&m_mutex);
        m_stopRequested = false;
    }
    start();
}

void DownloadFile::stopDownLoad()
{
    {
        const QMutexLocker locker(&m_mutex);
        // Also a run whose downloader does not exist yet stops before its transfer.
        m_stopRequested = true;
        // Under the lock the pointer is either null or a live object, since asyncDownload()
        // deletes it while holding the same mutex.
        if (m_download)
            m_download->requestStop();
    }
    // Waits outside the lock: the worker takes the mutex again to finish, so waiting while holding
    // it would deadlock.
    if (isRunning())
        wait();
}

void DownloadFile::run()
{
    // Fallback text that remains when the download fails without a message of its own, as after a
    // stop or the overall time limit.
    QString msg = QStringLiteral("download Error");
    const bool status = asyncDownload(m_url, m_md5, msg);
    if (status)
        qDebug() << "async Download successful";
    emit downloadFinish(status, msg);
}

bool DownloadFile::asyncDownload(const QString &url, const QString &md5, QString &msg)
{
    const QUrl parsed(QString(url).replace(QLatin1Char('\\'), QLatin1Char('/')), QUrl::TolerantMode);
    qDebug() << "async dowloadUrl : " << HttpDownload::urlForLog(parsed);
    const QString fileName = HttpDownload::safeFileNameFromUrl(parsed);
    if (fileName.isEmpty()) {
        const QMutexLocker locker(&m_mutex);
        m_filePath.clear();
        return false;
    }
    const QString target = m_saveDir + fileName;
    auto *download = new HttpDownload(target, md5);
    connect(download, &HttpDownload::sigDownloadProgress, this, &DownloadFile::downloadProgress);
    {
        const QMutexLocker locker(&m_mutex);
        m_filePath = target;
        m_download = download;
        // Catches a stop that came before m_download was set: stopDownLoad() sets the flag under
        // this mutex, so it either finds the pointer or is noticed here.
        if (m_stopRequested)
            download->requestStop();
    }
    qDebug() << "async start dowload file:" << fileName;
    const bool ok = download->download(url, msg);

    // Held until the return, so that clearing the path, deleting the downloader and resetting the
    // pointer are one step for other threads.
    const QMutexLocker locker(&m_mutex);
    if (download->finishedFilePath().isEmpty())
        m_filePath.clear();
    delete download;
    m_download = nullptr;
    return ok && QFileInfo(m_filePath).isFile();
}

namespace {
struct ArchiveReadDeleter {
    void operator()(archive *a) const { archive_read_free(a); }
};
struct ArchiveWriteDeleter {
    void operator()(archive *a) const { archive_write_free(a); }
};

// The entry's path below root, or empty when it is absolute or would leave root.
QString pathInside(const QString &root, const QString &entryPath)
{
    if (entryPath.isEmpty() || entryPath.startsWith(QLatin1Char('/')) || entryPath.contains(QLatin1Char('\\')))
        return {};
    // Whole steps are compared, so "a/../b" is refused though it would stay inside, while "..b" is
    // an ordinary name.
    for (const QString &part : entryPath.split(QLatin1Char('/'))) {
        if (part == QLatin1String(".."))
            return {};
    }
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + entryPath);
    // The slash after root matters: with root "/out", "a//b" becomes "/out/a/b" and passes,
    // whereas "." becomes "/out" itself and is refused.
    return path.startsWith(root + QLatin1Char('/')) ? path : QString();
}

// A link target relative to the link's folder must stay below root as well.
bool linkStaysInside(const QString &root, const QString &linkPath, const QString &target)
{
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')))
        return false;
    // Resolved as text from the link's folder: for root "/out" and link "/out/a/l", "../b" gives
    // "/out/b" and passes, "../../out2" gives "/out2" and is refused.
    const QString resolved = QDir::cleanPath(QFileInfo(linkPath).path() + QLatin1Char('/') + target);
    return resolved == root || resolved.startsWith(root + QLatin1Char('/'));
}
} // namespace

bool DownloadFile::extractZip(const QString &archivePath, const QString &targetFolder)
{
    const QString name = QFileInfo(archivePath).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || name.mid(dot + 1).compare(QLatin1String("zip"), Qt::CaseInsensitive) != 0)
        return false;
    // The folder must exist before the next step, as canonicalFilePath() returns an empty string
    // for a missing path.
    if (!QDir().mkpath(targetFolder))
        return false;
    // Without links in the root itself, the check for links on the way in holds for every entry.
    const QString root = QFileInfo(targetFolder).canonicalFilePath();

    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<archive, ArchiveReadDeleter> reader(archive_read_new());
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 64 * 1024) != ARCHIVE_OK) {
        qDebug() << "extractAll failed:" << archive_error_string(reader.get());
        return false;
    }
    std::unique_ptr<archive, ArchiveWriteDeleter> writer(archive_write_disk_new());
    // No owners or modes from the archive; never write through a link on disk.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS
                                                     | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    bool allExtracted = true;
    archive_entry *entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        const QString entryPath = QString::fromUtf8(archive_entry_pathname_utf8(entry) ? archive_entry_pathname_utf8(entry)
                                                                                      : archive_entry_pathname(entry));
        const QString destination = pathInside(root, entryPath);
        const char *symlink = archive_entry_symlink(entry);
        const char *hardlink = archive_entry_hardlink(entry);
        QString hardlinkDestination;
        bool refused = destination.isEmpty();
        if (!refused && symlink)
            refused = !linkStaysInside(root, destination, QString::fromUtf8(symlink));
        if (!refused && hardlink) {
            // A hard link names another entry from the archive's root, not from the link's own
            // folder, so it goes through the same check as an entry path.
            hardlinkDestination = pathInside(root, QString::fromUtf8(hardlink));
            refused = hardlinkDestination.isEmpty();
        }
        if (refused) {
            qDebug() << "extractAll refused entry:" << entryPath;
            allExtracted = false;
            archive_read_data_skip(reader.get());
            continue;
        }
        const QByteArray destinationBytes = QFile::encodeName(destination);
        // libarchive writes to the path held in the entry, so the checked absolute path replaces
        // the archive's relative one; a hard link's target gets the same treatment below.
        archive_entry_set_pathname(entry, destinationBytes.constData());
        const QByteArray hardlinkBytes = QFile::encodeName(hardlinkDestination);
        if (hardlink)
            archive_entry_set_hardlink(entry, hardlinkBytes.constData());
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
            qDebug() << "extractAll cannot write:" << entryPath << archive_error_string(writer.get());
            allExtracted = false;
            continue;
        }
        const void *block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int read = ARCHIVE_OK;
        while ((read = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK) {
                read = ARCHIVE_FATAL;
                break;
            }
        }
        if (read != ARCHIVE_EOF || archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
            qDebug() << "extractAll failed on:" << entryPath << archive_error_string(reader.get());
            allExtracted = false;
        }
    }
    // Anything but the end of the archive, a warning included, stopped the loop early, so later
    // entries may be missing.
    if (status != ARCHIVE_EOF)
        allExtracted = false;
    archive_write_close(writer.get());
    qDebug() << "extractAll to:" << targetFolder << "timer:" << timer.elapsed();
    return allExtracted;
}
