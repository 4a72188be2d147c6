/*
 * Setters only store rectangles and ask for an update; when the timer fires, the mask is composed
 * from whatever is stored by then, set on the window and announced. Mask changes therefore show
 * late, and code that depends on the new shape has to wait for the signal.
 */
#include "CHolderWindow.h"

#include <QRegion>
#include <QTimer>

namespace {
constexpr int kMaskCoalesceMs = 100;

// A visible extra rectangle is grown by one pixel on every side so that its edge is inside.
QRectF grownWhenVisible(const QRectF &rect, bool visible)
{
    return visible ? rect.adjusted(-1, -1, 1, 1) : QRectF();
}
} // namespace

CHolderWindow::CHolderWindow(QWindow *parent)
    : QQuickWindow(parent)
{
}

void CHolderWindow::setBorderMask(QRectF rect, double width)
{
    m_frameRect = rect;
    m_frameWidth = width;
    // Each setter withdraws a clear that is still waiting, so the last call before the timer fires
    // decides.
    m_clearRequested = false;
    scheduleMaskUpdate();
}

void CHolderWindow::setCenterMask(QRectF rect, bool visible)
{
    m_centerRect = grownWhenVisible(rect, visible);
    m_clearRequested = false;
    scheduleMaskUpdate();
}

void CHolderWindow::setInfoMask(QRectF rect, bool visible)
{
    m_infoRect = grownWhenVisible(rect, visible);
    m_clearRequested = false;
    scheduleMaskUpdate();
}

void CHolderWindow::setConfirmMask(QRectF rect, bool visible)
{
    m_confirmRect = grownWhenVisible(rect, visible);
    m_clearRequested = false;
    scheduleMaskUpdate();
}

void CHolderWindow::clearMask()
{
    // The stored rectangles are kept, so the next setter call brings back the frame and the extras
    // with it.
    m_clearRequested = true;
    scheduleMaskUpdate();
}

void CHolderWindow::scheduleMaskUpdate()
{
    // Later calls join the running timer without extending it: calls at 0, 60 and 90 ms give one
    // update at about 100 ms.
    if (m_updatePending)
        return;
    m_updatePending = true;
    // The window is the timer's context: a window destroyed meanwhile drops the update.
    QTimer::singleShot(kMaskCoalesceMs, this, &CHolderWindow::updateMask);
}

QRegion CHolderWindow::composedMask() const
{
    if (m_clearRequested)
        return QRegion(0, 0, width(), height());
    // Without a frame the extra rectangles are left out too, even when they are visible.
    if (m_frameRect.width() <= 0 || m_frameRect.height() <= 0) {
        // Invisible and click-through but for one pixel in the middle.
        const QSize surface = size();
        return QRegion(surface.width() / 2, surface.height() / 2, 1, 1);
    }
    const double w = m_frameWidth;
    QRegion mask(m_frameRect.toRect());
    // Cuts the inside out of the frame: (0, 0, 100, 80) with width 4 loses (4, 4, 92, 72). A band
    // wider than half the frame leaves nothing to cut, so the frame stays solid.
    mask -= QRegion(QRectF(m_frameRect.x() + w, m_frameRect.y() + w, m_frameRect.width() - 2 * w,
                           m_frameRect.height() - 2 * w)
                        .toRect());
    for (const QRectF &extra : {m_centerRect, m_infoRect, m_confirmRect}) {
        if (extra.width() > 0 && extra.height() > 0)
            mask += QRegion(extra.toRect());
    }
    return mask;
}

void CHolderWindow::updateMask()
{
    // Reset before the signal goes out, so a slot that changes the mask again starts a new timer.
    m_updatePending = false;
    const QRegion mask = composedMask();
    // Composing reads this flag, so it is reset only afterwards; a clear counts for one update.
    m_clearRequested = false;
    setMask(mask);
    emit maskUpdated();
}
