#pragma once

#include <QList>
#include <QString>

// Where recordings go by default, and the local form of a folder value the user typed or picked.
namespace OutputFolders {

struct Volume
{
    QString rootPath;
    QByteArray fileSystemType;
    qint64 bytesTotal = 0;
    bool valid = false;
    bool ready = false;
    bool readOnly = false;
    bool writable = false; // the user may create a folder at its root
};

// The mounted volumes of this machine, in the system's order.
QList<Volume> mountedVolumes();
// Replaces the machine's volume list (tests); null restores it.
using VolumeSource = QList<Volume> (*)();
void setVolumeSource(VolumeSource source);

// Pseudo (proc, tmpfs, overlay...) and remote (nfs, cifs, sshfs...) file systems never hold recordings.
bool isPseudoFileSystem(const QByteArray &type);
bool isRemoteFileSystem(const QByteArray &type);

// The largest writable local volume's "<root>/Tarvoli Recorder"; when that is the root or the
// home file system (or nothing qualifies), "<videos folder>/Tarvoli Recorder".
QString defaultOutputDirFor(const QList<Volume> &volumes, const QString &homeRoot, const QString &videosDir);
QString defaultOutputDir();

// Trims the text and turns a "file://" URL into a local path ("//host/path" for a share).
QString normalizeFolderPath(const QString &text);

// The normalised stored folder, created when missing; the stored value itself is left alone.
QString effectiveOutputDir(const QString &storedValue);

} // namespace OutputFolders

using OutputFolders::defaultOutputDir;
using OutputFolders::normalizeFolderPath;
