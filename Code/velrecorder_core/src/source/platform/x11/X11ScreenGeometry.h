#pragma once

#include "velrecorder_core_global.h"

#include <QRect>

#include <xcb/xcb.h>

class QScreen;

// Where a Qt screen lies in the root window, in physical pixels. Qt's screen geometry is in
// device-independent pixels and, under a scale factor, its origin is not a pixel position, so
// every capture path asks this one place: the RandR monitor (or, without RandR 1.5, the output)
// whose name is the screen's name, falling back to the geometry scaled by the pixel ratio.
class VELRECORDER_CORE_EXPORT X11ScreenGeometry
{
public:
    static QRect physicalRect(xcb_connection_t *connection, xcb_window_t root, const QScreen *screen);
    // The same from a copy of a screen's name, geometry and pixel ratio, for threads that may not
    // touch the QScreen itself.
    static QRect physicalRect(xcb_connection_t *connection, xcb_window_t root, const QString &name,
                              const QRect &geometry, qreal ratio);
    // The screen at an index of the application's screen list; an invalid rectangle when the
    // index is outside it.
    static QRect physicalRect(xcb_connection_t *connection, xcb_window_t root, int screenIndex);
    // A region given in physical pixels of the screen, placed in the root window and clipped to
    // the screen; the whole screen for an empty region.
    static QRect sourceRect(const QRect &screenPhysical, const QRect &region);

private:
    static QRect fromMonitors(xcb_connection_t *connection, xcb_window_t root, const QString &name);
    static QRect fromOutputs(xcb_connection_t *connection, xcb_window_t root, const QString &name);
};
