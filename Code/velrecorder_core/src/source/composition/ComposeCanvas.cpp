/*
 * Size arithmetic without any state: one rule rounds both sides up to even, the other two scale by
 * the smaller of the width and height ratios so that neither side overflows its limit.
 */
#include "ComposeCanvas.h"

#include <algorithm>
#include <cmath>

namespace ComposeCanvas {

namespace {

constexpr int kPreviewMaxWidth = 1920;
constexpr int kPreviewMaxHeight = 1080;

int evenAfterScale(double scaled, int maximum)
{
    // +1 before rounding down to even so that 1079.99... still becomes 1080.
    const int value = (int(scaled) + 1) & ~1;
    // A very thin canvas can round to 0 here; the lower bound lifts it to 2, the smallest usable
    // even size.
    return std::clamp(value, 2, maximum);
}

} // namespace

QSize evenSize(const QSize &size)
{
    return QSize((size.width() + 1) & ~1, (size.height() + 1) & ~1);
}

QSize lowEndPreviewSize(const QSize &canvas)
{
    const int w = canvas.width();
    const int h = canvas.height();
    if (w <= 0 || h <= 0 || qint64(w) * h <= qint64(kPreviewMaxWidth) * kPreviewMaxHeight)
        return canvas;
    // A 3840x1600 canvas gives s = min(0.5, 0.675) = 0.5 and so 1920x800.
    const double s = std::min(double(kPreviewMaxWidth) / w, double(kPreviewMaxHeight) / h);
    return QSize(evenAfterScale(s * w, kPreviewMaxWidth), evenAfterScale(s * h, kPreviewMaxHeight));
}

QSize shownSize(const QSize &canvas, const QSize &view)
{
    if (canvas.isEmpty() || view.isEmpty() || (view.width() >= canvas.width() && view.height() >= canvas.height()))
        return canvas;
    const double s = std::min(double(view.width()) / canvas.width(), double(view.height()) / canvas.height());
    // Rounding can give 0 for a thin canvas, so each side keeps at least one pixel.
    return QSize(std::clamp(int(std::lround(s * canvas.width())), 1, canvas.width()),
                 std::clamp(int(std::lround(s * canvas.height())), 1, canvas.height()));
}

} // namespace ComposeCanvas
