/*
 * Turns the SVG layers of a cursor row into one image, with an optional soft shadow beneath.
 * render() fills the placeholders in each layer's text, parses and checks all layers, and only
 * then creates the canvas, because its width comes from the widest layer. The finished shape's
 * alpha channel is shifted, blurred and darkened by shadowOf(), and the shape is drawn over the
 * result. All lengths scale with `unit`, the pixels per SVG unit, so a cursor keeps its look at
 * any height. thumbnail() works on an image that is already rendered.
 */
#include "CursorRasterizer.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Height of each layer's view box in SVG units. An image 576 pixels high therefore has 576 / 32 =
// 18 pixels per unit.
constexpr double kUnitsHigh = 32.0;

// Three box blurs in a row come close to a Gaussian of the same reach.
void boxBlur(std::vector<float> &a, int w, int h, int radius)
{
    // Each pass reads one buffer and writes the other, since the running sum still needs source
    // values at positions already written.
    std::vector<float> tmp(a.size());
    auto pass = [&](const std::vector<float> &src, std::vector<float> &dst, bool horizontal) {
        const int lines = horizontal ? h : w, len = horizontal ? w : h;
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) -> float {
                // Positions beyond either end repeat the edge pixel, so the window always holds 2
                // * radius + 1 values and the divisor stays right.
                i = std::clamp(i, 0, len - 1);
                return horizontal ? src[size_t(l) * w + i] : src[size_t(i) * w + l];
            };
            float sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += at(i);
            for (int i = 0; i < len; ++i) {
                (horizontal ? dst[size_t(l) * w + i] : dst[size_t(i) * w + l]) = sum / float(2 * radius + 1);
                // Slides the window by one pixel instead of summing it again, so the cost doesn't
                // grow with the radius. With radius 1, going from i = 0 to 1 adds at(2) and drops
                // at(-1).
                sum += at(i + radius + 1) - at(i - radius);
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(a, tmp, true);
        pass(tmp, a, false);
    }
}

// Returns an image as large as `shape`, so shadow that would fall outside the picture is cut off.
// Only the alpha of `shape` matters; its colours are ignored.
QImage shadowOf(const QImage &shape, double opacity, double unit)
{
    const int w = shape.width(), h = shape.height();
    std::vector<float> alpha(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(shape.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * w + x] = qAlpha(line[x]) / 255.0f;
    }
    // At 18 pixels per unit this is lround(8.1) = 8, and the offsets below become dx = 6 and dy =
    // 14. The lower limit of 1 keeps some blur in very small images.
    const int radius = std::max(1, int(std::lround(unit * 0.45)));
    boxBlur(alpha, w, h, radius);
    // Light from above and a little to the left.
    const int dx = int(std::lround(unit * 0.35)), dy = int(std::lround(unit * 0.8));
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        const int sy = y - dy;
        // The shadow moves down by dy, so the top dy rows have no source row and stay transparent.
        if (sy < 0)
            continue;
        // Starting at dx keeps the source column x - dx from going below zero.
        for (int x = dx; x < w; ++x) {
            // Faded out towards the picture's left edge, where the blur is cut off.
            const double edge = std::min(1.0, double(x) / (3.0 * radius));
            // With radius 8 the fade reaches full strength at x = 24; at x = 6 it is 0.25. Black
            // needs no premultiplying, so the pixel is valid for any alpha.
            const int a = int(std::lround(alpha[size_t(sy) * w + x - dx] * opacity * edge * 255.0));
            line[x] = qRgba(0, 0, 0, std::clamp(a, 0, 255));
        }
    }
    return out;
}

} // namespace

// Returns a null image and sets `error` when a layer can't be read, lacks a value or has the wrong
// view box. `error` must not be null.
QImage CursorRasterizer::render(const CursorSpec &spec, int height, QString *error) const
{
    const double unit = height / kUnitsHigh;
    QList<QSvgRenderer *> renderers;
    double unitsWide = 0;
    // Frees the renderers on every way out, including the early returns inside the loop.
    auto cleanup = qScopeGuard([&] { qDeleteAll(renderers); });
    static const QRegularExpression placeholder(QStringLiteral("\\{\\{([A-Za-z0-9_]+)\\}\\}"));
    for (const QString &layer : spec.layers) {
        QFile file(m_svgDir + QLatin1Char('/') + layer);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("%1/%2: cannot read %3").arg(spec.folder, spec.shape, file.fileName());
            return {};
        }
        QString text = QString::fromUtf8(file.readAll());
        // Looks for names without a value before anything is replaced. The reverse is allowed: a
        // value no layer uses, such as `shadow`, is ignored.
        for (auto m = placeholder.globalMatch(text); m.hasNext();) {
            const QString name = m.next().captured(1);
            if (!spec.values.contains(name)) {
                *error = QStringLiteral("%1/%2: %3 needs a value for %4").arg(spec.folder, spec.shape, layer, name);
                return {};
            }
        }
        for (auto it = spec.values.cbegin(); it != spec.values.cend(); ++it)
            text.replace(QStringLiteral("{{%1}}").arg(it.key()), it.value());
        auto *renderer = new QSvgRenderer(text.toUtf8());
        renderers.append(renderer);
        const QRectF box = renderer->viewBoxF();
        if (!renderer->isValid() || box.top() != 0 || box.left() != 0 || box.height() != kUnitsHigh) {
            *error = QStringLiteral("%1/%2: %3 must be valid with a view box 0 0 w 32").arg(spec.folder, spec.shape, layer);
            return {};
        }
        // The widest layer sets the picture's width. Narrower ones keep their own scale and start
        // at the left edge, so the origins stay together.
        unitsWide = std::max(unitsWide, box.width());
    }

    // A layer 24 units wide at 18 pixels per unit gives 432 pixels.
    QImage shape(int(std::lround(unitsWide * unit)), height, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the shape is returned or read for the shadow.
        QPainter p(&shape);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        for (QSvgRenderer *r : renderers)
            r->render(&p, QRectF(0, 0, r->viewBoxF().width() * unit, height));
    }
    if (spec.shadow <= 0)
        return shape;
    // The shadow image becomes the canvas and the shape goes on top, so the shadow shows only
    // where the shape is not opaque.
    QImage out = shadowOf(shape, spec.shadow, unit);
    QPainter p(&out);
    p.drawImage(0, 0, shape);
    return out;
}

QImage CursorRasterizer::thumbnail(const QImage &arrow, int side)
{
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // The arrow gets 72 percent of the side. For side 96 that is a box of 69 pixels; a square
    // arrow fills it and leaves a margin of 13.5 on each side, which is why the target is a
    // QRectF.
    const QSize fitted = arrow.size().scaled(QSize(side, side) * 0.72, Qt::KeepAspectRatio);
    QPainter p(&out);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF((side - fitted.width()) / 2.0, (side - fitted.height()) / 2.0, fitted.width(), fitted.height()),
                arrow);
    return out;
}
