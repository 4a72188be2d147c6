/*
 * Deletes the files that belong to one recorded project. removeProject() parses and validates the
 * project file, hands the session id and thumbnail path from its JSON to two helpers, and removes
 * the project file last. The helpers compare resolved paths before they delete, because the names
 * they get are only text from that JSON. They report through the log alone, so a skipped or failed
 * step does not stop the later ones.
 */
#include "ProjectFilesRemover.h"

#include "project/RecordMetadata.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// True when `path` exists and, with every link resolved, lies strictly inside `folder`.
bool liesInside(const QString &path, const QString &folder)
{
    // canonicalFilePath() gives an empty string for a path that does not exist, so a missing file
    // or folder counts as outside.
    const QString target = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (target.isEmpty() || root.isEmpty())
        return false;
    // The added slash keeps siblings out: with root /v/p1, /v/p10/a.png does not match. The folder
    // itself does not match either.
    return target.startsWith(root + QLatin1Char('/'));
}

// Removes the session's folder and then "assets" if that is left empty. sessionId is joined to the
// path as it is, so it must have passed isPlainSessionId().
void removeSessionFolder(const QDir &projectDir, const QString &sessionId)
{
    const QString assets = projectDir.filePath(QStringLiteral("assets"));
    const QString session = QDir(assets).filePath(sessionId);
    const QFileInfo info(session);
    // Tested before the session folder, since isSymLink() looks at the last part of a path only: a
    // session below a linked "assets" would look like an ordinary folder.
    if (QFileInfo(assets).isSymLink()) {
        qWarning() << "[History] 删除: 资源目录不在工程目录内，跳过:" << session;
        return;
    }
    // A link is removed as a link: its target belongs to someone else.
    if (info.isSymLink()) {
        if (QFile::remove(session))
            qDebug() << "[History] 已删资源目录:" << session;
        return;
    }
    if (!info.exists() || !info.isDir())
        return;
    if (!liesInside(session, projectDir.path())) {
        qWarning() << "[History] 删除: 资源目录不在工程目录内，跳过:" << session;
        return;
    }
    if (QDir(session).removeRecursively())
        qDebug() << "[History] 已删资源目录:" << session;
    else
        qWarning() << "[History] 删除资源目录失败:" << session;

    QDir assetsDir(assets);
    // Hidden and system entries are listed too, so a lone dot file keeps the folder. rmdir()
    // refuses a folder that is not empty, which covers a file created after the listing.
    if (assetsDir.exists()
        && assetsDir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
               .isEmpty()
        && projectDir.rmdir(QStringLiteral("assets"))) {
        qDebug() << "[History] 已删空 assets 目录";
    }
}

void removeThumbnail(const QDir &projectDir, const QString &sessionId, const QString &thumbnail)
{
    if (thumbnail.isEmpty())
        return;
    const QString path = QDir::isAbsolutePath(thumbnail) ? thumbnail : projectDir.filePath(thumbnail);
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return;
    // For session s1, "assets/s1/t.png" is accepted, while "assets/s2/t.png" or a picture beside
    // the project file is left alone.
    const QString sessionFolder = projectDir.filePath(QStringLiteral("assets/%1").arg(sessionId));
    // Both checks resolve links: a linked assets or session folder leads out of the project.
    if (info.isSymLink() || !liesInside(path, sessionFolder) || !liesInside(path, projectDir.path())) {
        qWarning() << "[History] 删除: 缩略图不在工程资源目录内，跳过:" << path;
        return;
    }
    if (QFile::remove(path))
        qDebug() << "[History] 已删缩略图:" << path;
}

} // namespace

bool ProjectFilesRemover::isPlainSessionId(const QString &sessionId)
{
    return RecordMetadata::isPlainSessionId(sessionId);
}

void ProjectFilesRemover::removeProject(const QString &projectFilePath)
{
    const QFileInfo projectInfo(projectFilePath);
    if (projectFilePath.isEmpty() || !projectInfo.exists()) {
        qDebug() << "[History] 删除: 文件不存在，跳过:" << projectFilePath;
        return;
    }
    QFile file(projectFilePath);
    if (!projectInfo.isFile() || !file.open(QIODevice::ReadOnly)) {
        qWarning() << "[History] 删除: 无法打开:" << projectFilePath;
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning() << "[History] 删除: 解析JSON失败:" << error.errorString();
        return;
    }
    const QJsonObject project = document.object();
    // A missing value and one that is not a string both become an empty string here and meet the
    // same check below.
    const QString sessionId = project.value(QLatin1String("sessionId")).toString();
    // With a linked project file the JSON would come from the link's target, while projectDir
    // below would be the folder of the link.
    if (!project.contains(QLatin1String("version")) || !isPlainSessionId(sessionId)
        || projectInfo.isSymLink()) {
        qWarning() << "[History] 删除: 不是工程文件，只移除记录:" << projectFilePath;
        return;
    }

    const QDir projectDir = projectInfo.absoluteDir();
    // The thumbnail usually lies in the session folder, so it goes first.
    removeThumbnail(projectDir, sessionId, project.value(QLatin1String("thumbnailPath")).toString());
    removeSessionFolder(projectDir, sessionId);
    // Last, because this file names the session folder: a run that ends early can be repeated as
    // long as it exists.
    if (QFile::remove(projectFilePath))
        qDebug() << "[History] 已删工程文件:" << projectFilePath;
    else
        qWarning() << "[History] 删除工程文件失败:" << projectFilePath;
}
