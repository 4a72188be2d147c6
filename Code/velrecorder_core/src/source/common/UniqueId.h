#pragma once

#include "velrecorder_core_global.h"

#include <QString>

// "<prefix>_<yyyyMMddHHmmss>_<5 random digits>", e.g. "zoom_20261217103000_04821". Identifiers
// of one prefix made in the same second differ only in the random part; nothing checks for
// collisions.
VELRECORDER_CORE_EXPORT QString generateUniqueId(const QString &prefix);
