#pragma once

#include "velrecorder_core_global.h"

#include <QString>

// Whether a project can be opened: the file reads as a project (a JSON object with "version" and
// "sessionId") and every file it names exists (layer videos, mouse tracks, audio, thumbnail,
// background image, subtitle file and font). Relative paths belong to the project's asset
// folder; paths into the program's resources count as present.
VELRECORDER_CORE_EXPORT bool checkProjectResourceFiles(const QString &projectFilePath);
