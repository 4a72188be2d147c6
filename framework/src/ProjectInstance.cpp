/*
 * Reduces a project path to one canonical spelling, hashes it into a key and derives the server
 * name from that key. Each function builds on the one before, so a change in normalisation changes
 * keys and names alike.
 */
#include "ProjectInstance.h"

#include "COrvaneApplication.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

QString ProjectInstance::normalizedPath(const QString &projectPath)
{
    const QString path = projectPath.trimmed();
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;

    // Missing, or a file spelled with a trailing slash: clean it, then canonicalise what exists.
    const QString cleaned = QDir::cleanPath(info.absoluteFilePath());
    const QFileInfo cleanedInfo(cleaned);
    const QString cleanedCanonical = cleanedInfo.canonicalFilePath();
    if (!cleanedCanonical.isEmpty())
        return cleanedCanonical;
    // For a file that does not exist yet, links in its folder are still resolved: with "/work"
    // linking to "/data", "/work/new" becomes "/data/new".
    const QString folder = QFileInfo(cleanedInfo.path()).canonicalFilePath();
    if (!folder.isEmpty())
        return QDir(folder).filePath(cleanedInfo.fileName());
    return cleaned;
}

QString ProjectInstance::lockKey(const QString &projectPath)
{
    // The key has 32 characters however long the path is, and blank paths all share one key.
    const QByteArray digest = QCryptographicHash::hash(normalizedPath(projectPath).toUtf8(), QCryptographicHash::Md5);
    return QString::fromLatin1(digest.toHex());
}

QString ProjectInstance::serverName(const QString &projectPath)
{
    return COrvaneApplication::serverNameForLockPath(COrvaneApplication::lockPathForKey(lockKey(projectPath)));
}
