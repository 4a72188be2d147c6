#pragma once

#include "velrecorder_core_global.h"

#include <QSet>
#include <QString>

// Processes as /proc shows them. A `procRoot` other than "/proc" lets tests point at a fixture.
namespace ProcessTree {

// The process and all its descendants; empty when the process does not exist.
VELRECORDER_CORE_EXPORT QSet<uint> withDescendants(uint processId, const QString &procRoot = QStringLiteral("/proc"));

// The file name of the process image ("firefox-esr"), from its executable link, else its
// command name; empty when the process cannot be read.
VELRECORDER_CORE_EXPORT QString processName(uint processId, const QString &procRoot = QStringLiteral("/proc"));

// "firefox-esr" -> "Firefox-esr": a readable name when the application named itself nothing.
VELRECORDER_CORE_EXPORT QString displayName(uint processId, const QString &processName);

} // namespace ProcessTree
