/*
 * Parses a project file on its own, without building a RecordMetadata, and answers whether its
 * resources are in place. The JSON is checked first, then the session id, because the id forms the
 * asset folder against which relative paths are resolved. Each path then goes through one presence
 * test, and the first missing file is logged and ends the check with false.
 */
#include "ProjectResourceCheck.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The session id names the project's asset folder; anything but one plain name would put it
// somewhere else.
bool plainComponent(const QString &name)
{
    // Accepts the same names as RecordMetadata::isPlainSessionId, so this check and the loading of
    // the project agree on the id.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

bool present(const QJsonValue &value, const QString &assetFolder)
{
    const QString path = value.toString();
    // An absent or non-string value reads as an empty string, so a path the project does not have
    // passes.
    if (path.isEmpty() || path.startsWith(QLatin1Char(':')) || path.startsWith(QLatin1String("qrc:"), Qt::CaseInsensitive))
        return true;
    const QString full = QFileInfo(path).isAbsolute() ? path : QDir(assetFolder).filePath(path);
    if (QFileInfo::exists(full))
        return true;
    qWarning().noquote() << "[Project] 资源文件不存在:" << full;
    return false;
}

bool allPresent(const QJsonValue &map, const QString &assetFolder)
{
    // A missing map reads as an empty object and passes.
    const QJsonObject entries = map.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!present(it.value(), assetFolder))
            return false;
    }
    return true;
}

} // namespace

bool checkProjectResourceFiles(const QString &projectFilePath)
{
    QFile file(projectFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // For a document that is not an object this gives an empty one, so the tests below can run in
    // one condition.
    const QJsonObject json = document.object();
    if (error.error != QJsonParseError::NoError || !document.isObject() || !json.contains(QLatin1String("version"))
        || !json.contains(QLatin1String("sessionId")))
        return false;
    const QString sessionId = json.value(QLatin1String("sessionId")).toString();
    if (!plainComponent(sessionId))
        return false;
    const QString assets = QDir(QFileInfo(projectFilePath).absolutePath()).filePath(QStringLiteral("assets/") + sessionId);

    if (!allPresent(json.value(QLatin1String("layerVideoPaths")), assets)
        || !allPresent(json.value(QLatin1String("mouseTrackPaths")), assets))
        return false;
    for (const char *key : {"audioPath", "microphonePath", "thumbnailPath"}) {
        if (!present(json.value(QLatin1String(key)), assets))
            return false;
    }
    // A missing "background" gives an empty object, whose missing path again counts as present.
    if (!present(json.value(QLatin1String("background")).toObject().value(QLatin1String("backgroundImagePath")), assets))
        return false;
    const QJsonObject subtitle = json.value(QLatin1String("subtitle")).toObject();
    return present(subtitle.value(QLatin1String("srtPath")), assets)
           && present(subtitle.value(QLatin1String("style")).toObject().value(QLatin1String("fontPath")), assets);
}
