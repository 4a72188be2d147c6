#pragma once

#include <QList>
#include <QPoint>
#include <QString>

#include <cstdint>

namespace MouseTrack {

// A button that went down or up since the previous poll, in the order it happened.
struct ButtonTransition
{
    uint8_t button = 0;  // MouseTrack::MouseButton bit
    bool pressed = false;
};

struct PointerSample
{
    bool valid = false;
    QPoint nativePosition;  // physical pixels on the virtual desktop
    uint8_t cursorType = 0; // MouseTrack::CursorType
    uint8_t buttons = 0;    // held now: 1 left, 2 right, 4 middle, 8 X1, 16 X2
    QList<ButtonTransition> transitions;
};

// Where the mouse tracker gets the pointer from: the X server on X11. Button changes are
// collected from input events between two polls, so a click shorter than the sampling
// interval is not lost.
class PointerSource
{
public:
    virtual ~PointerSource() = default;
    virtual PointerSample poll() = 0;
};

} // namespace MouseTrack
