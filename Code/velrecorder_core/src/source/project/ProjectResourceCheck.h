#pragma once

#include "velrecorder_core_global.h"

#include <QString>

// Whether every file a project file names still exists. Paths the readers take relative to the
// project's session assets folder are looked up there; resource paths (":", "qrc:") and empty
// entries count as present. Reads only.
namespace ProjectResourceCheck {

VELRECORDER_CORE_EXPORT bool resourcesExist(const QString &projectFilePath);

} // namespace ProjectResourceCheck
