#pragma once

#include "platform/WindowSystem.h"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <memory>

class X11Connection;

// Top-level windows through EWMH / ICCCM on a connection of our own: the window manager's
// stacking list (the root's children without one), each client's properties, its frame
// extents, its _NET_WM_ICON and a picture of it. Every top-level window is redirected
// (Composite, automatic) for the life of the connection, so a covered window's picture is its
// own; without Composite the picture is what the screen shows there.
class VELRECORDER_CORE_EXPORT X11WindowSystem : public WindowSystem
{
public:
    static std::unique_ptr<X11WindowSystem> open();
    ~X11WindowSystem() override;

    QList<quint64> capturableWindows(const Exclusion &exclusion) override;
    QRect windowRect(quint64 window) override;
    Description describe(quint64 window) override;
    Pointer pointer() override;
    QList<QRect> screenRects() override;
    WindowAt windowAt(const QPoint &point, qint64 skipProcessId) override;

    // The largest picture of a _NET_WM_ICON value (32-bit items: width, height, then ARGB
    // pixels, repeated), scaled to 256 x 256 keeping its aspect. Entries whose size does not fit
    // in the value or exceeds 1024 x 1024 end the walk; null when none is usable.
    static QImage iconFromProperty(const uint32_t *items, std::size_t count);
    // The pid-less ownership of a window: the process of the client that created it.
    qint64 processIdOf(xcb_window_t window);
    // The executable's file name of a process; empty when it cannot be read.
    static QString processName(qint64 processId);

private:
    explicit X11WindowSystem(std::unique_ptr<X11Connection> connection);

    QList<xcb_window_t> stackingTopFirst();
    xcb_window_t topLevelAncestor(xcb_window_t window);
    // The window holding WM_STATE at or below a top-level window (`marked`), else the window.
    xcb_window_t clientBelow(xcb_window_t frame, bool *marked);
    QImage snapshot(xcb_window_t window);
    xcb_atom_t atom(const char *name);

    std::unique_ptr<X11Connection> m_connection;
    xcb_ewmh_connection_t m_ewmh {};
    bool m_ewmhReady = false;
    bool m_composite = false;
    xcb_atom_t m_wmState = XCB_NONE;
    xcb_atom_t m_motifHints = XCB_NONE;
    xcb_window_t m_lastFrame = XCB_NONE;  // the top-level window last under the pointer
    xcb_window_t m_lastClient = XCB_NONE; // and the client inside it
};
