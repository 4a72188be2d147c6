/*
 * Works out which screen a window belongs to and cuts its rectangle to the part visible there. The
 * list variant picks the screen by overlap, then by distance; the cursor variant takes the first
 * screen containing the pointer. Both return a plain value, which applyTo copies into a WindowInfo
 * and the hover tracker compares with its last one.
 */
#include "windows/WindowPlacement.h"

#include "values/WindowInfo.h"

#include <limits>

namespace {
// The first factor is widened before multiplying, so the product is formed in 64 bits.
qint64 area(const QRect &rect)
{
    return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height();
}

// The square root is left out, because only the order of distances matters.
qint64 distanceSquared(const QPoint &a, const QPoint &b)
{
    const qint64 dx = a.x() - b.x();
    const qint64 dy = a.y() - b.y();
    return dx * dx + dy * dy;
}
} // namespace

WindowPlacement WindowPlacement::forList(const QRect &window, const QList<QRect> &screens)
{
    WindowPlacement placement;
    int best = -1;
    // Starting at 0 with a strict comparison leaves best at -1 for a window that touches no screen
    // and gives a tie to the earlier screen.
    qint64 bestArea = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const qint64 overlap = area(window.intersected(screens.at(i)));
        if (overlap > bestArea) {
            best = i;
            bestArea = overlap;
        }
    }
    // Centres are compared, not edges. With an empty screen list best stays -1.
    if (best < 0) {
        qint64 nearest = std::numeric_limits<qint64>::max();
        for (int i = 0; i < screens.size(); ++i) {
            const qint64 distance = distanceSquared(window.center(), screens.at(i).center());
            if (distance < nearest) {
                best = i;
                nearest = distance;
            }
        }
    }
    placement.screenIndex = best;
    const QRect visible = best >= 0 ? window.intersected(screens.at(best)) : QRect();
    // Nothing is visible, so x and y hold desktop coordinates here even when a nearest screen is
    // named.
    if (visible.isEmpty()) {
        placement.x = placement.globalX = window.left();
        placement.y = placement.globalY = window.top();
        placement.width = window.width();
        placement.height = window.height();
        return placement;
    }
    const QRect &screen = screens.at(best);
    // A window at left 1800, 400 wide, on two screens 1920 wide side by side overlaps them by 120
    // and 280 columns. At equal heights the second wins, giving x 0, globalX 1920 and width 280.
    placement.x = visible.left() - screen.left();
    placement.y = visible.top() - screen.top();
    placement.globalX = visible.left();
    placement.globalY = visible.top();
    placement.width = visible.width();
    placement.height = visible.height();
    return placement;
}

WindowPlacement WindowPlacement::forCursor(const QRect &window, const QPoint &cursor, const QList<QRect> &screens)
{
    WindowPlacement placement;
    for (int i = 0; i < screens.size(); ++i) {
        if (!screens.at(i).contains(cursor))
            continue;
        placement.screenIndex = i;
        const QRect visible = window.intersected(screens.at(i));
        // The pointer's screen is kept although the window has no part on it; position and size
        // stay 0.
        if (visible.isEmpty())
            return placement;
        placement.x = visible.left() - screens.at(i).left();
        placement.y = visible.top() - screens.at(i).top();
        placement.width = visible.width();
        placement.height = visible.height();
        placement.globalX = qMax(visible.left(), 0);
        placement.globalY = qMax(visible.top(), 0);
        return placement;
    }
    // Reached when no screen contains the pointer: screenIndex stays -1 and the size is not cut.
    placement.x = placement.globalX = qMax(window.left(), 0);
    placement.y = placement.globalY = qMax(window.top(), 0);
    placement.width = window.width();
    placement.height = window.height();
    return placement;
}

void WindowPlacement::applyTo(WindowInfo *info) const
{
    // Each setter announces only its own change, so listeners can see a mix of old and new fields
    // until the last call.
    info->setScreenIndex(screenIndex);
    info->setX(x);
    info->setY(y);
    info->setGlobalX(globalX);
    info->setGlobalY(globalY);
    info->setWidth(width);
    info->setHeight(height);
}

bool WindowPlacement::operator==(const WindowPlacement &other) const
{
    // The hover tracker relies on this to skip a poll, so a field added to the struct must be
    // compared here or its changes go unpublished.
    return screenIndex == other.screenIndex && x == other.x && y == other.y && globalX == other.globalX
           && globalY == other.globalY && width == other.width && height == other.height;
}
