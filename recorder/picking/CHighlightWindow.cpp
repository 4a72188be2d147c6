#include "CHighlightWindow.h"

#include "CPixmapItem.h"

#include <QTimer>

#include <cmath>
#include <vector>

namespace {
// The handles as the region's resize handles draw them, in logical pixels: 12 px dots at the
// corners and the middle of each edge, 2 px dashed lines along the edges 5 px in from the area's
// border, dashes of 4 px with square caps every 12 px from 12 px past a corner.
constexpr qreal kHandle = 12;
constexpr qreal kLineInset = 4;
constexpr qreal kLineWidth = 2;
constexpr qreal kDash = 4;
constexpr qreal kDashPeriod = 12;
} // namespace

CHighlightWindow::CHighlightWindow(QWindow *parent)
    : CBackgroundWindow(parent)
{
}

CHighlightWindow::~CHighlightWindow()
{
    freePixmap(m_clearPicture);
    freePixmap(m_dimmedPicture);
    freePixmap(m_composed);
}

QImage CHighlightWindow::dimmed(const QImage &picture)
{
    QImage out = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            // 102 / 255: what is left of a pixel under black at an alpha of 153.
            line[x] = qRgb((qRed(p) * 102 + 127) / 255, (qGreen(p) * 102 + 127) / 255, (qBlue(p) * 102 + 127) / 255);
        }
    }
    return out;
}

void CHighlightWindow::setPicture(QObject *picture)
{
    if (picture == m_picture)
        return;
    m_picture = picture;
    freePixmap(m_clearPicture);
    freePixmap(m_dimmedPicture);
    if (auto *item = qobject_cast<CPixmapItem *>(picture)) {
        const QImage image = item->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        m_clearPicture = createPixmap(image.size());
        upload(image, m_clearPicture);
        m_dimmedPicture = createPixmap(image.size());
        upload(dimmed(image), m_dimmedPicture);
        schedule();
    }
    emit pictureChanged();
}

void CHighlightWindow::setArea(const QRectF &area)
{
    if (area == m_area)
        return;
    m_area = area;
    schedule();
    emit areaChanged();
}

void CHighlightWindow::setClear(const QRectF &clear)
{
    if (clear == m_clear)
        return;
    m_clear = clear;
    schedule();
    emit clearChanged();
}

void CHighlightWindow::setHandleColor(const QColor &colour)
{
    if (colour == m_handleColor)
        return;
    m_handleColor = colour;
    schedule();
    emit handleColorChanged();
}

void CHighlightWindow::schedule()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, &CHighlightWindow::place);
}

void CHighlightWindow::place()
{
    m_pending = false;
    if (!m_clearPicture || m_area.isEmpty())
        return;
    // Only what lies on the holder's screen: the pictures are of that screen.
    const QRect native = toNative(m_area).intersected(holderNative());
    if (native.isEmpty())
        return;
    if (native.size() != m_composedSize) {
        // The window still shows the old pixmap until the new one is set.
        freePixmap(m_composed);
        m_composed = createPixmap(native.size());
        m_composedSize = native.size();
    }
    if (!m_composed)
        return;
    // The window's corner in the pictures.
    const QPoint corner = holderNative().topLeft();
    const QPoint at = native.topLeft() - corner;
    xcb_connection_t *c = connection();
    xcb_copy_area(c, m_dimmedPicture, m_composed, gc(), int16_t(at.x()), int16_t(at.y()), 0, 0,
                  uint16_t(native.width()), uint16_t(native.height()));
    const QRect clear = toNative(m_clear).intersected(native).translated(-native.topLeft());
    if (!clear.isEmpty())
        xcb_copy_area(c, m_clearPicture, m_composed, gc(), int16_t(at.x() + clear.x()), int16_t(at.y() + clear.y()),
                      int16_t(clear.x()), int16_t(clear.y()), uint16_t(clear.width()), uint16_t(clear.height()));
    const qreal r = ratio();
    drawHandles(m_composed, QRectF(m_area.topLeft() * r, m_area.size() * r),
                QPointF(at));
    present(m_composed, native);
}

void CHighlightWindow::drawHandles(xcb_pixmap_t target, const QRectF &zone, const QPointF &origin)
{
    xcb_connection_t *c = connection();
    const qreal r = ratio();
    const uint32_t colour[] = {m_handleColor.rgb() & 0xffffffu};
    xcb_change_gc(c, gc(), XCB_GC_FOREGROUND, colour);
    // zone: the area in device pixels of the holder; origin: the window's corner there.
    const qreal left = zone.x() - origin.x(), top = zone.y() - origin.y();
    const qreal right = left + zone.width(), bottom = top + zone.height();
    const auto px = [](qreal v) { return int(std::lround(v)); };
    std::vector<xcb_rectangle_t> dashes;
    const auto addDash = [&](qreal x0, qreal y0, qreal x1, qreal y1) {
        dashes.push_back({int16_t(px(x0)), int16_t(px(y0)), uint16_t(std::max(1, px(x1) - px(x0))),
                          uint16_t(std::max(1, px(y1) - px(y0)))});
    };
    const qreal handle = kHandle * r, inset = kLineInset * r, line = kLineWidth * r;
    const qreal dash = kDash * r, period = kDashPeriod * r;
    // Each dash has square caps: half the line's width longer at both ends.
    for (qreal x = left + handle; x < right - handle; x += period) {
        const qreal start = x - line / 2, end = std::min(x + dash + line / 2, right - handle);
        addDash(start, top + inset, end, top + inset + line);
        addDash(start, bottom - inset - line, end, bottom - inset);
    }
    for (qreal y = top + handle; y < bottom - handle; y += period) {
        const qreal start = y - line / 2, end = std::min(y + dash + line / 2, bottom - handle);
        addDash(left + inset, start, left + inset + line, end);
        addDash(right - inset - line, start, right - inset, end);
    }
    if (!dashes.empty())
        xcb_poly_fill_rectangle(c, target, gc(), uint32_t(dashes.size()), dashes.data());
    // Dots at the corners and the middle of each edge.
    const qreal midX = (left + right) / 2, midY = (top + bottom) / 2;
    const QPointF centres[] = {{left + handle / 2, top + handle / 2},   {midX, top + handle / 2},
                               {right - handle / 2, top + handle / 2},  {right - handle / 2, midY},
                               {right - handle / 2, bottom - handle / 2}, {midX, bottom - handle / 2},
                               {left + handle / 2, bottom - handle / 2}, {left + handle / 2, midY}};
    std::vector<xcb_arc_t> dots;
    for (const QPointF &centre : centres)
        dots.push_back({int16_t(px(centre.x() - handle / 2)), int16_t(px(centre.y() - handle / 2)),
                        uint16_t(px(handle)), uint16_t(px(handle)), 0, 360 * 64});
    xcb_poly_fill_arc(c, target, gc(), uint32_t(dots.size()), dots.data());
}
