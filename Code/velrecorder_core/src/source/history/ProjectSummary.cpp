/*
 * Turns a project file into the values of one history row. Existence, opening, JSON syntax and a
 * top-level object are checked in turn, and each failure ends the read. After that no field can
 * make it fail, since a missing or wrongly typed one takes a fallback.
 */
#include "ProjectSummary.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

std::optional<ProjectSummary> ProjectSummary::read(const QString &projectFilePath, bool logFailures)
{
    const QFileInfo info(projectFilePath);
    if (!info.exists()) {
        if (logFailures)
            qDebug() << "[History] 工程文件不存在，跳过:" << projectFilePath;
        return std::nullopt;
    }
    QFile file(projectFilePath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (logFailures)
            qWarning() << "[History] 无法打开工程文件:" << projectFilePath;
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        if (logFailures)
            qWarning() << "[History] 解析工程文件JSON失败:" << error.errorString();
        return std::nullopt;
    }
    if (!document.isObject()) {
        if (logFailures)
            qWarning() << "[History] 工程文件格式错误，期望对象";
        return std::nullopt;
    }
    const QJsonObject project = document.object();
    ProjectSummary summary;
    summary.projectName = project.value(QLatin1String("projectName")).toString();
    // Only the last suffix is cut: "demo.v2.json" becomes "demo.v2".
    if (summary.projectName.isEmpty())
        summary.projectName = info.completeBaseName();
    // Set before createdTime, which falls back to it when startTime is missing or is no ISO date.
    summary.modifiedTime = info.lastModified().toMSecsSinceEpoch();
    const QDateTime started =
        QDateTime::fromString(project.value(QLatin1String("startTime")).toString(), Qt::ISODate);
    summary.createdTime = started.isValid() ? started.toMSecsSinceEpoch() : summary.modifiedTime;
    // Gives 0 for a missing value, for text and for a number with a fraction.
    summary.duration = project.value(QLatin1String("duration")).toInteger(0);
    summary.thumbnailPath = project.value(QLatin1String("thumbnailPath")).toString();
    return summary;
}
