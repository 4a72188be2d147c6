#pragma once

#include "platform/DesktopWindows.h"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <memory>

class X11Connection;

// Dock and desktop windows through EWMH (_NET_CLIENT_LIST and _NET_WM_WINDOW_TYPE; the root's
// children when no window manager keeps a client list). Hiding unmaps the window, which the
// window manager treats as a withdrawal; showing maps it again. A hidden window stays in the
// connection's save-set until shown, so the X server maps it when this process ends, however.
class VELRECORDER_CORE_EXPORT X11DesktopWindows : public DesktopWindows
{
public:
    static std::unique_ptr<X11DesktopWindows> open();
    ~X11DesktopWindows() override;

    QList<Window> dockWindows() override;
    quint64 desktopWindow() override;
    bool windowExists(quint64 window) override;
    void hideWindow(quint64 window) override;
    void showWindow(quint64 window) override;
    bool isMinimized(quint64 window) override;
    void bringToFront(quint64 window, bool restore) override;

private:
    explicit X11DesktopWindows(std::unique_ptr<X11Connection> connection);

    QList<xcb_window_t> topLevelWindows();
    bool hasType(xcb_window_t window, xcb_atom_t type);
    QRect rootRect(xcb_window_t window);
    void sync();

    std::unique_ptr<X11Connection> m_connection;
    xcb_ewmh_connection_t m_ewmh {};
    bool m_ewmhReady = false;
};
