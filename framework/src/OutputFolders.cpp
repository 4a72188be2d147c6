/*
 * Picks a default recording folder from the mounted volumes and turns folder text into a usable
 * local path. The choice itself, defaultOutputDirFor(), works only on its arguments;
 * defaultOutputDir() feeds it the real machine or the replaced volume list. Stored values take the
 * other path, through normalizeFolderPath() and then creation of the folder.
 */
#include "OutputFolders.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>

namespace {
const QString kFolderName = QStringLiteral("Tarvoli Recorder");
// Shared by the whole process and read without a lock, so it should be set before other threads
// ask for volumes.
OutputFolders::VolumeSource volumeSource = nullptr;

// Only the type is lowered, so the names in the lists must be lower case to match.
bool typeIn(const QByteArray &type, std::initializer_list<const char *> names)
{
    const QByteArray lower = type.toLower();
    for (const char *name : names) {
        if (lower == name)
            return true;
    }
    return false;
}
} // namespace

namespace OutputFolders {

void setVolumeSource(VolumeSource source)
{
    volumeSource = source;
}

QList<Volume> mountedVolumes()
{
    if (volumeSource)
        return volumeSource();
    QList<Volume> volumes;
    for (const QStorageInfo &info : QStorageInfo::mountedVolumes()) {
        Volume volume;
        volume.rootPath = info.rootPath();
        volume.fileSystemType = info.fileSystemType();
        volume.bytesTotal = info.bytesTotal();
        volume.valid = info.isValid();
        volume.ready = info.isReady();
        volume.readOnly = info.isReadOnly();
        volume.writable = QFileInfo(volume.rootPath).isWritable();
        volumes.append(volume);
    }
    return volumes;
}

bool isPseudoFileSystem(const QByteArray &type)
{
    return typeIn(type, {"proc", "sysfs", "tmpfs", "devtmpfs", "devpts", "ramfs", "overlay", "squashfs",
                         "cgroup", "cgroup2", "securityfs", "debugfs", "tracefs", "pstore", "bpf",
                         "configfs", "fusectl", "mqueue", "hugetlbfs", "autofs", "binfmt_misc",
                         "efivarfs", "nsfs", "rpc_pipefs", "selinuxfs", "iso9660", "none", ""});
}

bool isRemoteFileSystem(const QByteArray &type)
{
    const QByteArray lower = type.toLower();
    // The prefixes also cover variants such as nfs4; the names in the list must match in full.
    return lower.startsWith("nfs") || lower.startsWith("fuse.sshfs") || lower.startsWith("fuse.rclone")
        || typeIn(lower, {"cifs", "smb", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph", "glusterfs",
                          "fuse.glusterfs", "davfs", "fuse.davfs", "lustre", "gfs2", "ocfs2", "sshfs"});
}

QString defaultOutputDirFor(const QList<Volume> &volumes, const QString &homeRoot, const QString &videosDir)
{
    // Points into the caller's list, which stays unchanged during the call, so no volume is
    // copied.
    const Volume *kept = nullptr;
    for (const Volume &volume : volumes) {
        if (!volume.valid || !volume.ready || volume.readOnly || !volume.writable)
            continue;
        if (volume.rootPath.isEmpty() || isPseudoFileSystem(volume.fileSystemType)
            || isRemoteFileSystem(volume.fileSystemType))
            continue;
        // Only a strictly larger volume replaces the kept one: the first of equals wins.
        if (!kept || volume.bytesTotal > kept->bytesTotal)
            kept = &volume;
    }
    // Cleaning both sides drops a trailing slash, so "/home/" and "/home" compare as equal.
    const QString keptRoot = kept ? QDir::cleanPath(kept->rootPath) : QString();
    // With the home mounted at "/home", a kept "/home" gives the videos folder, while a kept
    // "/mnt/data" gives "/mnt/data/Tarvoli Recorder".
    if (!kept || keptRoot == QLatin1String("/") || keptRoot == QDir::cleanPath(homeRoot))
        return videosDir + QLatin1Char('/') + kFolderName;
    return QDir::cleanPath(keptRoot + QLatin1Char('/') + kFolderName);
}

QString defaultOutputDir()
{
    // The mount point that holds the home folder, such as "/" or "/home", not the home folder
    // itself.
    const QString homeRoot = QStorageInfo(QDir::homePath()).rootPath();
    return defaultOutputDirFor(mountedVolumes(), homeRoot,
                               QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
}

QString normalizeFolderPath(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Plain paths leave here only trimmed, so a percent sign in a folder name is not decoded.
    if (trimmed.isEmpty() || !trimmed.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        return trimmed;

    const QUrl url(trimmed, QUrl::TolerantMode);
    if (url.isValid()) {
        const QString local = url.toLocalFile();
        if (!local.isEmpty())
            return local;
        if (!url.host().isEmpty()) {
            // Leading slashes go first, because the pattern below adds the one between host and
            // path.
            QString path = url.path();
            while (path.startsWith(QLatin1Char('/')))
                path.remove(0, 1);
            return QStringLiteral("//%1/%2").arg(url.host(), path);
        }
    }
    QString rest = trimmed.mid(7);
    if (rest.startsWith(QLatin1String("//")))
        rest.remove(0, 2);
    if (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    return QStringLiteral("//") + rest;
}

QString effectiveOutputDir(const QString &storedValue)
{
    const QString effective = normalizeFolderPath(storedValue);
    // mkpath() also creates missing parents. A failure is only logged and the path is still
    // returned, so the result is no proof that the folder exists.
    if (!QFileInfo::exists(effective) && !QDir().mkpath(effective))
        qDebug() << "Error: create output dir failed:" << storedValue << "effectivePath:" << effective;
    if (effective != storedValue)
        qDebug() << "[NaroSettings] outputDir 路径规范化:" << storedValue << "->" << effective;
    return effective;
}

} // namespace OutputFolders
