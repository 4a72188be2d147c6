#pragma once

#include <QPointF>
#include <QRect>

class QQuickItem;
class QQuickWindow;

// Screens as the QML helper reports them; indexes are positions in the application's list.
class ScreenGeometry
{
public:
    // 60 for an index outside the list.
    static double refreshRate(int screenIndex);
    // The primary screen's available geometry for an index outside the list or a null window;
    // 1920 x 1080 at (0, 0) without any screen.
    static QRect availableGeometry(int screenIndex);
    static QRect windowAvailableGeometry(const QQuickWindow *window);
    // A point of the item in desktop coordinates; unchanged for no item or an item in no window.
    static QPointF mapToGlobal(const QQuickItem *item, double localX, double localY);
};
