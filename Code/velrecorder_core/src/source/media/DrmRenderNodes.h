#pragma once

#include "velrecorder_core_global.h"

#include <QString>
#include <QStringList>

// The DRM render nodes ("renderD*") under `driRoot`, full paths in name order.
VELRECORDER_CORE_EXPORT QStringList drmRenderNodes(const QString &driRoot);
