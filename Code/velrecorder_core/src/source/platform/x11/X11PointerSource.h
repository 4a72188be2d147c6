#pragma once

#include "mousetrack/PointerSource.h"

#include <QHash>

#include <memory>

struct xcb_connection_t;

// The pointer of an X11 session on a connection of its own: position from QueryPointer, button
// presses and releases (8 and 9 included) from XInput2 raw events, the cursor from XFixes,
// named cursors through their name, unnamed ones through a hash of their image.
class X11PointerSource : public MouseTrack::PointerSource
{
public:
    // Null with the reason when the display cannot be reached or lacks XInput2 or XFixes.
    static std::unique_ptr<X11PointerSource> open(QString *error);
    ~X11PointerSource() override;

    MouseTrack::PointerSample poll() override;

    // The cursor type for an X cursor name ("left_ptr", "pointer", ...); -1 when unknown.
    static int cursorTypeForName(const QByteArray &name);
    // The hash of a cursor image (ARGB pixels, row by row).
    static quint64 cursorImageHash(const quint32 *pixels, int width, int height);

private:
    X11PointerSource() = default;
    void readButtonEvents(MouseTrack::PointerSample *sample);
    uint8_t queryCursorType();

    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    uint8_t m_xinputOpcode = 0;
    uint8_t m_buttons = 0;
    quint32 m_lastCursorSerial = 0;
    uint8_t m_lastCursorType = 0;
    bool m_haveCursor = false;
    QHash<quint32, int> m_atomTypes;  // cursor name atom -> type (-1 unknown)
};
