#pragma once

#include "velrecorder_core_global.h"

#include <QString>

#include <optional>

// What the history shows of a project, read from its project file.
struct VELRECORDER_CORE_EXPORT ProjectSummary
{
    QString projectName; // the file's base name when the project has none
    qint64 createdTime = 0; // recording start, or the file's modification time
    qint64 modifiedTime = 0; // the file's modification time
    qint64 duration = 0;
    QString thumbnailPath;

    // Nothing when the file is missing, unreadable or not a JSON object; with `logFailures`
    // each of those is logged.
    static std::optional<ProjectSummary> read(const QString &projectFilePath, bool logFailures);
};
