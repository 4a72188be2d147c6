/*
 * Paints a wallpaper from a spec in layers: a base gradient, the shapes of the chosen style, then
 * a vignette over both. The style painters share one generator seeded from the row, so adding or
 * removing a draw changes every later number and with it the picture of existing rows. Positions
 * and sizes are fractions of the width or height, which keeps a composition similar at other
 * sizes. The result is painted at 16 bits per channel, and reduce() turns it into the final 8-bit
 * image. The painters rely on the spec having at least two base colours and one accent.
 */
#include "WallpaperPainter.h"

#include "SeededRandom.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Replaces the alpha of the colour rather than multiplying it, and clamps it to the range
// setAlphaF() accepts.
QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

// Blends in plain RGB: t = 0 gives `a`, t = 1 gives `b`. The result is opaque whatever the alpha
// of the inputs, so callers set the alpha afterwards.
QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

void paintBase(QPainter &p, const QSize &size, const WallpaperSpec &spec)
{
    const double w = size.width(), h = size.height();
    // The y axis points down, so 0 degrees runs left to right and 90 degrees runs top to bottom.
    const double a = spec.angle * kPi / 180.0;
    const QPointF dir(std::cos(a), std::sin(a));
    // The gradient spans the picture's extent along its direction, corner to corner.
    const double half = (std::abs(dir.x()) * w + std::abs(dir.y()) * h) / 2.0;
    // For 2560 by 1440, `half` is 1280 at 0 degrees, 720 at 90 and about 1414 at 45, so the end
    // colours land on the edges or corners.
    const QPointF c(w / 2, h / 2);
    QLinearGradient g(c - dir * half, c + dir * half);
    // Spreads the colours evenly: three of them sit at 0, 0.5 and 1. A single colour would divide
    // by zero here.
    for (int i = 0; i < spec.base.size(); ++i)
        g.setColorAt(double(i) / (spec.base.size() - 1), spec.base[i]);
    p.fillRect(QRectF(0, 0, w, h), g);
}

// A soft glow: a radial fall-off stretched and turned around its centre.
void paintGlow(QPainter &p, QPointF centre, double radius, double stretch, double turn, const QColor &c, double alpha)
{
    // The gradient is centred on the origin because the painter's transform below moves, turns and
    // stretches it together with the ellipse.
    QRadialGradient g(QPointF(0, 0), radius);
    g.setColorAt(0.0, withAlpha(c, alpha));
    g.setColorAt(0.3, withAlpha(c, alpha * 0.78));
    g.setColorAt(0.6, withAlpha(c, alpha * 0.35));
    g.setColorAt(0.82, withAlpha(c, alpha * 0.1));
    // Ending at alpha 0 exactly on the ellipse's border keeps the glow from showing an outline.
    g.setColorAt(1.0, withAlpha(c, 0.0));
    p.save();
    // Painter transforms apply to the drawing in reverse order: the circle is stretched along its
    // own x axis, then turned, then moved. In another order the stretch would skew the turned
    // shape or shift the centre.
    p.translate(centre);
    p.rotate(turn);
    p.scale(stretch, 1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QPointF(0, 0), radius, radius);
    p.restore();
}

// A curve across the picture: a sum of two slow waves around `base`.
struct Wave
{
    // `base` and the amplitudes are pixels, the frequencies count full periods across the
    // picture's width, and the phases are radians. The curve stays within amp1 + amp2 of `base`.
    double base, amp1, freq1, phase1, amp2, freq2, phase2;
    double at(double x, double w) const
    {
        return base + amp1 * std::sin(2 * kPi * freq1 * x / w + phase1) + amp2 * std::sin(2 * kPi * freq2 * x / w + phase2);
    }
};

QPainterPath curvePath(const Wave &wave, double w)
{
    QPainterPath path;
    const int steps = 160;
    for (int i = 0; i <= steps; ++i) {
        // Runs from 2 percent left of the picture to 2 percent right of it, so the ends of a
        // stroked curve stay out of sight. At width 2560 that is -51.2 to 2611.2 in steps of
        // 16.64.
        const double x = -w * 0.02 + w * 1.04 * i / steps;
        if (i == 0)
            path.moveTo(x, wave.at(x, w));
        else
            path.lineTo(x, wave.at(x, w));
    }
    return path;
}

void paintAurora(QPainter &p, const QSize &size, const WallpaperSpec &spec, SeededRandom &rnd)
{
    const double w = size.width(), h = size.height();
    // range() excludes its upper end, so this gives 5, 6 or 7 glows.
    const int count = 5 + int(rnd.range(0, 3));
    for (int i = 0; i < count; ++i) {
        // Goes round the accents again when there are more glows than colours.
        const QColor &c = spec.accents[i % spec.accents.size()];
        const QPointF centre(rnd.range(-0.05, 1.05) * w, rnd.range(-0.05, 1.05) * h);
        paintGlow(p, centre, rnd.range(0.2, 0.42) * w, rnd.range(1.2, 2.2), rnd.range(-35, 35), c,
                  rnd.range(0.75, 0.95));
    }
}

// Draws filled bands from back to front, each starting lower than the one before and covering the
// picture down to the bottom. `hills` selects nearly opaque, darkening ridges; otherwise the bands
// are translucent waves that grow denser towards the front.
void paintLayers(QPainter &p, const QSize &size, const WallpaperSpec &spec, SeededRandom &rnd, bool hills)
{
    const double w = size.width(), h = size.height();
    if (hills) {
        // A low sun behind the hills.
        paintGlow(p, QPointF(rnd.range(0.25, 0.75) * w, rnd.range(0.3, 0.45) * h), 0.45 * w, 1.4, 0,
                  spec.accents.first(), 0.6);
    }
    const int count = hills ? 4 : 5;
    const QColor deep = spec.base.last();
    for (int i = 0; i < count; ++i) {
        // Position from back (0) to front (1); for the four hills 0, 1/3, 2/3 and 1.
        const double t = double(i) / (count - 1);
        Wave wave;
        // The base heights are 0.5, 0.62, 0.74 and 0.86 of the picture for hills, and 0.38 to 0.90
        // in steps of 0.13 for waves.
        wave.base = h * (hills ? 0.5 + 0.12 * i : 0.38 + 0.13 * i);
        wave.amp1 = h * (hills ? rnd.range(0.04, 0.08) : rnd.range(0.05, 0.1));
        wave.freq1 = hills ? rnd.range(0.5, 1.1) : rnd.range(0.6, 1.4);
        wave.phase1 = rnd.range(0, 2 * kPi);
        wave.amp2 = h * rnd.range(0.01, 0.03);
        wave.freq2 = rnd.range(1.5, 2.8);
        wave.phase2 = rnd.range(0, 2 * kPi);
        QPainterPath edge = curvePath(wave, w);
        QPainterPath body = edge;
        // The edge ends at 1.02 w, so the outline drops there, runs back below the picture and
        // closes at -0.02 w. The sides and the bottom line stay outside the picture.
        body.lineTo(w * 1.02, h * 1.02);
        body.lineTo(-w * 0.02, h * 1.02);
        body.closeSubpath();

        const QColor accent = spec.accents[i % spec.accents.size()];
        // Front layers lean towards the deep colour, so the scene gets depth.
        const QColor top = hills ? mix(accent, deep, 0.15 + 0.55 * t) : accent;
        const QColor bottom = mix(top, deep, hills ? 0.5 : 0.65);
        // The waves' alpha climbs from 0.42 at the back to 0.98 at the front.
        const double alpha = hills ? 0.92 : 0.42 + 0.14 * i;
        // Starts near the crest of the main wave. Where the second wave reaches higher, the
        // gradient simply continues with its first colour.
        QLinearGradient g(0, wave.base - wave.amp1, 0, h);
        g.setColorAt(0, withAlpha(top, alpha));
        g.setColorAt(1, withAlpha(bottom, alpha));

        // A soft shade above each edge lifts the layer off the one behind it.
        p.save();
        p.setBrush(Qt::NoBrush);
        const QColor shade = top.darker(220);
        // Six faint strokes, each wider and higher than the last, overlap most near the edge and
        // so fade out upwards. At height 1440 the last is about 52 pixels wide and moved up by 17.
        for (int k = 1; k <= 6; ++k) {
            QPen pen(withAlpha(shade, 0.03), h * 0.006 * k);
            p.setPen(pen);
            p.drawPath(edge.translated(0, -h * 0.002 * k));
        }
        p.restore();

        // The body is painted after the shade and covers the part of it that falls below the edge.
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPath(body);
        // A thin light rim along the edge.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(withAlpha(Qt::white, hills ? 0.08 : 0.16), h * 0.0016));
        p.drawPath(edge);
    }
}

void paintOrbs(QPainter &p, const QSize &size, const WallpaperSpec &spec, SeededRandom &rnd)
{
    const double w = size.width(), h = size.height();
    // Gives 6 to 9 orbs.
    const int count = 6 + int(rnd.range(0, 4));
    // `colour` is the orb's index at creation. It is kept through the sort, so the accent doesn't
    // depend on the drawing order.
    struct Orb { QPointF c; double r; int colour; };
    QList<Orb> orbs;
    for (int i = 0; i < count; ++i)
        orbs.append({QPointF(rnd.range(0.05, 0.95) * w, rnd.range(0.08, 0.92) * h), rnd.range(0.035, 0.17) * w, i});
    // Large orbs are drawn first, so small ones end up in front instead of hidden.
    std::sort(orbs.begin(), orbs.end(), [](const Orb &a, const Orb &b) { return a.r > b.r; });
    for (const Orb &o : orbs) {
        const QColor c = spec.accents[o.colour % spec.accents.size()];
        const QColor c2 = spec.accents[(o.colour + 1) % spec.accents.size()];
        // The glow reaches 1.9 radii and is drawn just before its own disc, so it also lights up
        // larger orbs behind it.
        paintGlow(p, o.c, o.r * 1.9, 1.0, 0, c, 0.28);
        // Runs between the corners of the square around the disc, from a lightened accent at the
        // top left to the next accent at the bottom right. The disc itself covers about 0.15 to
        // 0.85 of that range.
        QLinearGradient g(o.c + QPointF(-o.r, -o.r), o.c + QPointF(o.r, o.r));
        g.setColorAt(0, withAlpha(mix(c, Qt::white, 0.25), 0.92));
        g.setColorAt(1, withAlpha(c2, 0.55));
        p.setPen(QPen(withAlpha(Qt::white, 0.22), h * 0.0015));
        p.setBrush(g);
        p.drawEllipse(o.c, o.r, o.r);
    }
}

void paintRibbons(QPainter &p, const QSize &size, const WallpaperSpec &spec, SeededRandom &rnd)
{
    const double w = size.width(), h = size.height();
    const int count = 3;
    for (int i = 0; i < count; ++i) {
        Wave top;
        // The ribbons are centred around 0.25, 0.47 and 0.69 of the height, each moved by up to
        // 0.05.
        top.base = h * (0.25 + 0.22 * i + rnd.range(-0.05, 0.05));
        top.amp1 = h * rnd.range(0.12, 0.22);
        top.freq1 = rnd.range(0.4, 0.8);
        top.phase1 = rnd.range(0, 2 * kPi);
        top.amp2 = h * rnd.range(0.02, 0.05);
        top.freq2 = rnd.range(1.0, 1.6);
        top.phase2 = rnd.range(0, 2 * kPi);
        // Copied once the upper edge is complete. The shared frequencies keep the two edges
        // related, while the changed phase and amplitude make the ribbon's width vary along its
        // length.
        Wave bottom = top;
        bottom.base += h * rnd.range(0.08, 0.16);
        bottom.phase1 += rnd.range(0.3, 0.9);
        bottom.amp1 *= rnd.range(0.7, 1.2);

        QPainterPath upper = curvePath(top, w);
        // Reversed so that connectPath() joins the right end of the upper edge to the right end of
        // the lower one. Without it the joining line would cut back across the picture.
        QPainterPath lower = curvePath(bottom, w).toReversed();
        QPainterPath ribbon = upper;
        ribbon.connectPath(lower);
        ribbon.closeSubpath();

        const QColor a = spec.accents[i % spec.accents.size()];
        const QColor b = spec.accents[(i + 1) % spec.accents.size()];
        QLinearGradient g(0, 0, w, h * 0.3);
        g.setColorAt(0, withAlpha(a, 0.78));
        g.setColorAt(0.5, withAlpha(mix(a, b, 0.5), 0.6));
        g.setColorAt(1, withAlpha(b, 0.78));
        // Painted before the ribbon so that the glow lies behind it.
        paintGlow(p, QPointF(w * rnd.range(0.3, 0.7), top.base), w * 0.4, 2.0, 0, a, 0.25);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPath(ribbon);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(withAlpha(Qt::white, 0.28), h * 0.002));
        p.drawPath(upper);
    }
}

// Darker corners hold the eye in the middle; pale pictures get only a trace, which would
// otherwise look grey.
void paintVignette(QPainter &p, const QSize &size, const WallpaperSpec &spec)
{
    const double w = size.width(), h = size.height();
    double lightness = 0;
    // Averages the lightness of the base colours, giving 0 for black and 1 for white.
    for (const QColor &c : spec.base)
        lightness += c.lightnessF() / spec.base.size();
    // The radius is half the diagonal, so the last stop falls exactly on the corners. The inner 55
    // percent stays untouched.
    QRadialGradient g(QPointF(w / 2, h / 2), std::hypot(w, h) / 2);
    g.setColorAt(0.55, QColor(0, 0, 0, 0));
    // The corner alpha is 50 of 255 for a black base, 28 at lightness 0.5 and 6 for white.
    g.setColorAt(1.0, QColor(0, 0, 0, int(44 * (1.0 - lightness) + 6)));
    p.fillRect(QRectF(0, 0, w, h), g);
}

// 16 to 8 bits per channel with a fixed-seed grain of about one step, which hides the steps
// of wide gradients.
QImage reduce(const QImage &deep, quint64 seed)
{
    QImage out(deep.size(), QImage::Format_RGB888);
    // The changed seed gives the grain a different sequence from the one that placed the shapes.
    SeededRandom rnd(seed ^ 0x5DEECE66Dull);
    for (int y = 0; y < deep.height(); ++y) {
        // The source has four 16-bit values per pixel and the target three bytes. Both pointers
        // are fetched anew for each row because rows may be padded.
        const quint16 *src = reinterpret_cast<const quint16 *>(deep.constScanLine(y));
        uchar *dst = out.scanLine(y);
        for (int x = 0; x < deep.width(); ++x) {
            // One draw supplies two 16-bit numbers. Their sum less 1 lies from -1 to just below 1
            // and falls near 0 most often.
            const uint64_t bits = rnd.next();
            // The same grain on all three channels keeps it free of colour speckle.
            const double n = (double(bits & 0xffff) + double((bits >> 16) & 0xffff)) / 65536.0 - 1.0;
            for (int c = 0; c < 3; ++c) {
                // 65535 / 257 = 255, so this maps the full 16-bit range onto 0 to 255 and keeps
                // the fraction for the grain to act on.
                const double v = src[x * 4 + c] / 257.0 + n * 0.9;
                // Clamping comes before the cast, which would wrap around. White with the
                // strongest grain gives about 255.9, rounds to 256 and is held at 255.
                dst[x * 3 + c] = uchar(std::clamp(int(v + 0.5), 0, 255));
            }
        }
    }
    return out;
}

} // namespace

QImage WallpaperPainter::paint(const QSize &size) const
{
    QImage deep(size, QImage::Format_RGBX64);
    {
        // The inner scope ends the painter before reduce() reads the pixels.
        QPainter p(&deep);
        p.setRenderHint(QPainter::Antialiasing);
        SeededRandom rnd(m_spec.seed);
        // Fills the whole picture, which is needed first because a new QImage holds undefined
        // pixels.
        paintBase(p, size, m_spec);
        if (m_spec.style == QLatin1String("aurora"))
            paintAurora(p, size, m_spec, rnd);
        else if (m_spec.style == QLatin1String("waves"))
            paintLayers(p, size, m_spec, rnd, false);
        else if (m_spec.style == QLatin1String("hills"))
            paintLayers(p, size, m_spec, rnd, true);
        else if (m_spec.style == QLatin1String("orbs"))
            paintOrbs(p, size, m_spec, rnd);
        else if (m_spec.style == QLatin1String("ribbons"))
            paintRibbons(p, size, m_spec, rnd);
        // Comes last so that it darkens the shapes as well as the base.
        paintVignette(p, size, m_spec);
    }
    return reduce(deep, m_spec.seed);
}
