#pragma once

#include "velrecorder_core_global.h"

#include <QString>

// Deletes a recorded project from disk when its history row is removed: the session assets
// folder, the thumbnail and the project file.
//
// The paths come from files a user (or anyone) can edit, so nothing is deleted unless the
// project file really is a project file (a JSON object with "version" and a "sessionId" that
// is one plain folder name) and each path lies inside that project's own folders. Anything
// else is left alone; the caller still drops the row.
class VELRECORDER_CORE_EXPORT ProjectFilesRemover
{
public:
    static void removeProject(const QString &projectFilePath);

    // A session id names exactly one folder under "assets": not empty, no separator, not
    // "." or "..".
    static bool isPlainSessionId(const QString &sessionId);
};
