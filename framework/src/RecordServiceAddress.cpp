#include "RecordServiceAddress.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kSocketName = QStringLiteral("recordservice");
}

bool RecordServiceAddress::isPrivateFolder(const QString &path)
{
    struct stat info {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QString RecordServiceAddress::folder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return QDir::cleanPath(runtime);

    const QString fallback =
        QDir(QDir::tempPath()).filePath(QStringLiteral("velrec-runtime-%1").arg(::geteuid()));
    const QByteArray native = QFile::encodeName(fallback);
    // mkdir with 0700 fails on an existing path; whatever is there is used only when it passes
    // the same check, so a folder or link planted by someone else is refused.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        qWarning() << "[RecordService] cannot create the runtime folder" << fallback;
        return {};
    }
    if (!isPrivateFolder(fallback)) {
        qWarning() << "[RecordService] runtime folder is not private to this user:" << fallback;
        return {};
    }
    return fallback;
}

QString RecordServiceAddress::url()
{
    const QString dir = folder();
    if (dir.isEmpty())
        return {};
    return QStringLiteral("local:") + QDir(dir).filePath(kSocketName);
}
