#pragma once

#include "velrecorder_core_global.h"

#include <QList>
#include <QRect>

// The desktop's own windows as the system controller sees them: panels (docks) and the window
// that draws the desktop, found and hidden through the window system. On X11 these are EWMH
// client windows; a shell that draws them itself offers none.
class VELRECORDER_CORE_EXPORT DesktopWindows
{
public:
    struct Window
    {
        quint64 id = 0;
        QRect rect;  // physical pixels of the root window
    };

    virtual ~DesktopWindows();

    virtual QList<Window> dockWindows() = 0;
    // 0 when the desktop has no window of its own.
    virtual quint64 desktopWindow() = 0;
    virtual bool windowExists(quint64 window) = 0;
    virtual void hideWindow(quint64 window) = 0;
    virtual void showWindow(quint64 window) = 0;
    virtual bool isMinimized(quint64 window) = 0;
    // Raises the window above its siblings and asks the window manager to activate it,
    // restoring it when it is minimised.
    virtual void bringToFront(quint64 window, bool restore) = 0;
};
