#pragma once

#include "velrecorder_core_global.h"

#include <QString>

class RecordMetadata;

// Puts a user's picture into the project as "custom_background.<suffix>" in the session assets
// folder, so the project keeps its background when the original moves.
namespace CustomBackgroundCopy {

// The copy's path for `source`; empty when the project's session id is not one plain folder
// name (the copy would land outside the assets folder).
VELRECORDER_CORE_EXPORT QString targetFor(const RecordMetadata &project, const QString &source);

// Copies `source` (an existing file) to `target` as a whole or not at all. Choosing the copy
// itself again leaves it alone. False, with the warning "复制自定义背景图片失败:", when the
// target is empty or the copy fails; the previous copy then stays as it was.
VELRECORDER_CORE_EXPORT bool copy(const QString &source, const QString &target);

} // namespace CustomBackgroundCopy
