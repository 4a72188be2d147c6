#pragma once

#include "velrecorder_core_global.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The enumerations of the editing panels, used as property types of EditMetadata.
class VELRECORDER_CORE_EXPORT EditEnums : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("EditEnums only carries enumerations")

public:
    // Both animation styles have a "Smooth", so they are scoped in C++; QML reads them
    // unscoped too (EditEnums.Smooth is 1 in both).
    enum class ScreenAnimationStyle {
        Focused = 0,
        Smooth = 1,
    };
    Q_ENUM(ScreenAnimationStyle)

    enum class CursorAnimationStyle {
        Original = 0,
        Smooth = 1,
        Medium = 2,
        Rapid = 3,
    };
    Q_ENUM(CursorAnimationStyle)

    enum CanvasRatioType {
        OriginalSize = 1,
        Ratio16_9 = 2,
        Ratio9_16 = 3,
        Ratio4_3 = 4,
        Ratio3_4 = 5,
        Ratio1_1 = 6,
        Ratio4_5 = 7,
    };
    Q_ENUM(CanvasRatioType)
};
