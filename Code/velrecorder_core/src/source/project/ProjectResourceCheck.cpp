#include "ProjectResourceCheck.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool present(const QString &path, const QString &assetFolder)
{
    if (path.isEmpty() || path.startsWith(QLatin1String(":/")) || path.startsWith(QLatin1String("qrc:")))
        return true;
    const QString full = QFileInfo(path).isAbsolute() ? path : QDir(assetFolder).filePath(path);
    if (QFileInfo::exists(full))
        return true;
    qWarning().noquote() << "[Project] 资源文件不存在:" << full;
    return false;
}

} // namespace

bool checkProjectResourceFiles(const QString &projectFilePath)
{
    QFile file(projectFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonObject json = document.object();
    if (!document.isObject() || !json.contains(QLatin1String("version")) || !json.contains(QLatin1String("sessionId")))
        return false;
    const QString assets = QDir(QFileInfo(projectFilePath).absolutePath())
                               .filePath(QStringLiteral("assets/%1").arg(json.value(QLatin1String("sessionId")).toString()));
    QStringList paths;
    for (const char *map : { "layerVideoPaths", "mouseTrackPaths" }) {
        const QJsonObject entries = json.value(QLatin1String(map)).toObject();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            paths << it.value().toString();
    }
    for (const char *key : { "audioPath", "microphonePath", "thumbnailPath" })
        paths << json.value(QLatin1String(key)).toString();
    paths << json.value(QLatin1String("background")).toObject().value(QLatin1String("backgroundImagePath")).toString();
    const QJsonObject subtitle = json.value(QLatin1String("subtitle")).toObject();
    paths << subtitle.value(QLatin1String("srtPath")).toString()
          << subtitle.value(QLatin1String("style")).toObject().value(QLatin1String("fontPath")).toString();
    for (const QString &path : std::as_const(paths)) {
        if (!present(path, assets))
            return false;
    }
    return true;
}
