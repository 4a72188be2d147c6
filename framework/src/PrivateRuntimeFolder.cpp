#include "PrivateRuntimeFolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

bool PrivateRuntimeFolder::isPrivate(const QString &path)
{
    struct stat info {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QString PrivateRuntimeFolder::path()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivate(runtime))
        return QDir::cleanPath(runtime);

    const QString fallback =
        QDir(QDir::tempPath()).filePath(QStringLiteral("velrec-runtime-%1").arg(::geteuid()));
    const QByteArray native = QFile::encodeName(fallback);
    // mkdir with 0700 fails on an existing path; whatever is there is used only when it passes
    // the same check, so a folder or link planted by someone else is refused.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        qWarning() << "[RuntimeFolder] cannot create the runtime folder" << fallback;
        return {};
    }
    if (!isPrivate(fallback)) {
        qWarning() << "[RuntimeFolder] runtime folder is not private to this user:" << fallback;
        return {};
    }
    return fallback;
}
