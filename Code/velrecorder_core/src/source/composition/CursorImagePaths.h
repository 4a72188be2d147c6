#pragma once

#include "CursorImageType.h"
#include "velrecorder_core_global.h"

#include <QString>

// The images of one cursor style; an empty path means the style has no image for that type.
struct VELRECORDER_CORE_EXPORT CursorImagePaths
{
    QString styleId;
    QString arrowPath;
    QString pointerPath;
    QString textPath;
    QString waitPath;
    QString crossPath;
    QString sizeNSPath;
    QString sizeWEPath;
    QString sizeNWSEPath;
    QString sizeNESWPath;
    QString sizeAllPath;
    QString noPath;
    QString helpPath;
    QString progressPath;
    QString openHandPath;
    QString closedHandPath;

    // The type's own image, or the arrow's when the style has none (or the type is unknown).
    QString pathForType(CursorImageType type) const;
};
