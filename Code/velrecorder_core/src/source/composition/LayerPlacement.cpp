/*
 * Computes layer rectangles and crops by plain arithmetic, with no state kept between calls. Sizes
 * are compared in pixels or as aspect ratios and then divided by the canvas or frame size, because
 * equal fractions are not equal lengths on a canvas that is not square.
 */
#include "LayerPlacement.h"

#include <algorithm>

namespace LayerPlacement {

std::optional<QRectF> screenRect(const QSizeF &source, const QSize &canvas, int paddingPercent)
{
    if (source.width() < 1 || source.height() < 1 || canvas.width() <= 0 || canvas.height() <= 0)
        return std::nullopt;
    // A 1600x800 source on a 1000x1000 canvas with padding 10: a = 2, c = 1, so h = 0.5; f = 0.9
    // gives 0.9 x 0.45 at (0.05, 0.275).
    const double f = 1.0 - std::min(paddingPercent, 35) / 100.0;
    const double a = source.width() / source.height();
    const double c = double(canvas.width()) / canvas.height();
    double w = 1.0;
    double h = 1.0;
    if (a > c)
        h = c / a;
    else
        w = a / c;
    w *= f;
    h *= f;
    return QRectF((1.0 - w) / 2.0, (1.0 - h) / 2.0, w, h);
}

QRectF cameraSquare(const QRectF &g, int posType, const QSize &canvas)
{
    const double W = canvas.width();
    const double H = canvas.height();
    if (W <= 0 || H <= 0)
        return g;
    // A 0.2 x 0.2 box on 1920x1080 is 384x216 pixels, so s = 216 and the square is 0.1125 x 0.2.
    const double s = std::min(g.width() * W, g.height() * H);
    const double nw = s / W;
    const double nh = s / H;
    double x = g.x();
    double y = g.y();
    // posType counts a 3x3 grid row by row from the top left: this switch picks the column, the
    // next the row. Other values keep the box's top left corner.
    switch (posType) {
    case 1: case 4: case 7: x += (g.width() - nw) / 2.0; break;
    case 2: case 5: case 8: x += g.width() - nw; break;
    default: break;
    }
    switch (posType) {
    case 3: case 4: case 5: y += (g.height() - nh) / 2.0; break;
    case 6: case 7: case 8: y += g.height() - nh; break;
    default: break;
    }
    return QRectF(x, y, nw, nh);
}

std::optional<QRectF> cameraCrop(const QSize &frame)
{
    const int fw = frame.width();
    const int fh = frame.height();
    if (fw <= 0 || fh <= 0)
        return std::nullopt;
    const int m = std::min(fw, fh);
    return QRectF(double((fw - m) / 2) / fw, double((fh - m) / 2) / fh, double(m) / fw, double(m) / fh);
}

QPointF cameraAnchor(int posType)
{
    static const QPointF anchors[] = { {0, 0}, {0.5, 0}, {1, 0}, {0, 0.5}, {0.5, 0.5},
                                       {1, 0.5}, {0, 1}, {0.5, 1}, {1, 1} };
    if (posType < 0 || posType > 8)
        return QPointF(0.5, 0.5);
    return anchors[posType];
}

QRectF shrinkCameraForZoom(const QRectF &r, int posType, float zoom)
{
    // Written as a negation so that NaN also returns the rectangle unchanged.
    if (!(zoom > 1.0f))
        return r;
    const float k = 1.0f / zoom;
    const QPointF a = cameraAnchor(posType);
    const double nw = r.width() * k;
    const double nh = r.height() * k;
    // With x = 0.7, width 0.2, posType 8 and zoom 2, the width becomes 0.1 and x 0.8: the right
    // edge stays at 0.9.
    return QRectF(r.x() + (r.width() - nw) * a.x(), r.y() + (r.height() - nh) * a.y(), nw, nh);
}

} // namespace LayerPlacement
