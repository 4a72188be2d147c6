/*
 * Numbers the cursor pictures and click animations; from 11 on, the picture numbers differ from a
 * track's cursor codes.
 */
#pragma once

#include <cstdint>

enum class CursorImageType : uint8_t {
    Arrow = 0,
    Pointer = 1,
    Text = 2,
    Wait = 3,
    Cross = 4,
    SizeNS = 5,
    SizeWE = 6,
    SizeNWSE = 7,
    SizeNESW = 8,
    SizeAll = 9,
    No = 10,
    OpenHand = 11,
    ClosedHand = 12,
    Help = 13,
    Progress = 14,
};

enum class ClickEffectType : int32_t {
    None = 0,
    Circle = 1,
    Ripple = 2,
};
