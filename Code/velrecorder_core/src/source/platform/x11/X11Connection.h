#pragma once

#include <QString>

#include <memory>

#include <xcb/xcb.h>

// A connection of our own to the X server, separate from Qt's, so that capture requests,
// events and errors never mix with the GUI's. Opening it also refuses sessions in which X11
// capture cannot see the desktop (Wayland), with the reason for the user.
class X11Connection
{
public:
    static std::unique_ptr<X11Connection> open(QString *error);
    ~X11Connection();

    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    xcb_connection_t *get() const { return m_connection; }
    xcb_screen_t *screen() const { return m_screen; }
    xcb_window_t root() const { return m_screen->root; }
    // The connection broke (server gone, protocol error): nothing sent on it can work any more.
    bool hasError() const { return xcb_connection_has_error(m_connection) != 0; }
    bool hasExtension(xcb_extension_t *extension) const;
    // Whether the root window's pixels are 32-bit little-endian BGRX, the only layout we copy.
    bool rootIsBgrx32() const;
    // Whether a window exists (one round trip).
    bool windowExists(xcb_window_t window) const;
    // A DAMAGE object on a drawable at a report level, and the number of its notify event;
    // 0 when the server refuses it.
    uint32_t createDamage(xcb_drawable_t drawable, uint8_t reportLevel, uint8_t *notifyEvent) const;

private:
    X11Connection(xcb_connection_t *connection, xcb_screen_t *screen);

    xcb_connection_t *m_connection;
    xcb_screen_t *m_screen;
};
