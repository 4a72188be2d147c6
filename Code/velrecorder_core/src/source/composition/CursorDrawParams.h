#pragma once

#include "CursorImageType.h"

// Where the cursor's hot spot is, in canvas fractions.
struct CursorDrawParams
{
    float x = 0.0f;
    float y = 0.0f;
    float size = 1.0f;
    bool isClicking = false;    // for the cursor overlay's own use
    bool isMoving = false;      // for the cursor overlay's own use
    bool visible = true;
    CursorImageType cursorType = CursorImageType::Arrow;
};

struct ClickEffectParams
{
    float x = 0.0f;
    float y = 0.0f;
    float progress = 0.0f;      // 0 at the click, 1 at the end of the animation
    int32_t effectType = 0;     // ClickEffectType; 0 or less draws nothing
};
