#pragma once

#include "velrecorder_core_global.h"

#include <QString>
#include <QStringList>

// The background pictures built into the library. A project names one by the MD5 of its
// "qrc:" URL, so the id stays the same wherever the program is installed.
namespace BuiltinBackgrounds {

// File names (not paths), sorted, of the "*.jpg", "*.png" and "*.jpeg" files.
VELRECORDER_CORE_EXPORT QStringList fileNames();
// The "qrc:" URL of a built-in picture, which lists show and projects store.
VELRECORDER_CORE_EXPORT QString urlForFileName(const QString &fileName);
// The lower-case hexadecimal MD5 of a built-in picture's URL.
VELRECORDER_CORE_EXPORT QString idForFileName(const QString &fileName);
// The resource path (":/...") of the picture with that id; empty when none has it.
VELRECORDER_CORE_EXPORT QString pathForId(const QString &id);

} // namespace BuiltinBackgrounds
