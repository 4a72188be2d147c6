#pragma once

#include <QMetaType>
#include <QPoint>
#include <QRect>

#include <cstdint>

namespace MouseTrack {

// One published sample of the cursor. Positions and geometry are physical pixels.
struct MouseState
{
    QPoint globalPosition;     // on the virtual desktop, scaled by its screen's ratio
    QPoint screenPosition;     // from that screen's top-left
    int32_t screenIndex = -1;  // -1: on no screen
    QRect screenGeometry;      // null on no screen
    uint8_t cursorType = 0;    // MouseTrack::CursorType
    uint8_t event = 0;         // 0 move, 1 down, 2 up
    uint8_t button = 0;        // MouseTrack::MouseButton that went down or up
    int16_t wheelDelta = 0;
    bool visible = true;
    bool pressed = false;      // any of the five buttons held
    int64_t timestamp = 0;     // tracker clock, ms
};

} // namespace MouseTrack

Q_DECLARE_METATYPE(MouseTrack::MouseState)
