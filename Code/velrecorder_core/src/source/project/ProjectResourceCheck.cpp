#include "project/ProjectResourceCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool plainComponent(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// `assets` is the folder relative paths are read from; empty: they are taken as written.
bool usable(const QJsonValue &value, const QString &assets = QString())
{
    const QString path = value.toString();
    if (path.isEmpty() || path.startsWith(QLatin1Char(':')) || path.startsWith(QLatin1String("qrc:"), Qt::CaseInsensitive))
        return true;
    const QString resolved = assets.isEmpty() || QDir::isAbsolutePath(path) ? path : QDir(assets).filePath(path);
    return QFileInfo::exists(resolved);
}

bool allUsable(const QJsonValue &map, const QString &assets)
{
    const QJsonObject object = map.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!usable(it.value(), assets))
            return false;
    }
    return true;
}

} // namespace

bool ProjectResourceCheck::resourcesExist(const QString &projectFilePath)
{
    QFile file(projectFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    file.close();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject project = document.object();
    if (!project.contains(QLatin1String("version")) || !project.contains(QLatin1String("sessionId")))
        return false;
    const QString sessionId = project.value(QLatin1String("sessionId")).toString();
    if (!plainComponent(sessionId))
        return false;
    const QString assets =
        QDir(QFileInfo(projectFilePath).absolutePath()).filePath(QStringLiteral("assets/") + sessionId);

    if (project.contains(QLatin1String("layerVideoPaths")) && !allUsable(project.value(QLatin1String("layerVideoPaths")), assets))
        return false;
    if (project.contains(QLatin1String("mouseTrackPaths")) && !allUsable(project.value(QLatin1String("mouseTrackPaths")), assets))
        return false;
    if (!usable(project.value(QLatin1String("audioPath")), assets)
        || !usable(project.value(QLatin1String("microphonePath")), assets)
        || !usable(project.value(QLatin1String("thumbnailPath"))))
        return false;
    if (project.contains(QLatin1String("background"))
        && !usable(project.value(QLatin1String("background")).toObject().value(QLatin1String("backgroundImagePath"))))
        return false;
    if (!project.contains(QLatin1String("subtitle")))
        return true;
    const QJsonObject subtitle = project.value(QLatin1String("subtitle")).toObject();
    if (!usable(subtitle.value(QLatin1String("srtPath"))))
        return false;
    if (subtitle.contains(QLatin1String("style"))
        && !usable(subtitle.value(QLatin1String("style")).toObject().value(QLatin1String("fontPath"))))
        return false;
    return true;
}
