#pragma once

#include "velrecorder_core_global.h"

#include <QList>
#include <QPoint>
#include <QRect>

class WindowInfo;

// Where a window lies for the recorder's picking: its part on one screen, relative to that
// screen (x, y) and to the virtual desktop (globalX, globalY), in physical pixels.
struct VELRECORDER_CORE_EXPORT WindowPlacement
{
    int screenIndex = -1;
    int x = 0;
    int y = 0;
    int globalX = 0;
    int globalY = 0;
    int width = 0;
    int height = 0;

    // For the window list: the screen holding most of the window (the nearest one when it
    // lies on none); a window outside every screen keeps its whole rectangle.
    static WindowPlacement forList(const QRect &window, const QList<QRect> &screens);
    // For the window under the pointer: the screen holding the pointer.
    static WindowPlacement forCursor(const QRect &window, const QPoint &cursor, const QList<QRect> &screens);

    void applyTo(WindowInfo *info) const;
    bool operator==(const WindowPlacement &other) const;
};
