/*
 * Measures subtitle text and paints it into an image covering just the part of the canvas it
 * needs. Both paths share one font cache and one line-breaking routine, and both lay out for a
 * 96-dpi image, so a box sized by measure() wraps the same way in paint(). Painting goes from back
 * to front: background, outline, then text. The caller gets the image together with the canvas
 * region where it belongs.
 */
#include "SubtitleTextPainter.h"

#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace {

// Subtitle sizes are pixels; laying text out for a 96-dpi device makes 0.75 pt one pixel.
constexpr int kDotsPerMeter96 = 3780;

// One pixel is enough, as the image only supplies its resolution to the font metrics. Each thread
// has its own.
const QImage &measureDevice()
{
    thread_local QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
        img.setDotsPerMeterX(kDotsPerMeter96);
        img.setDotsPerMeterY(kDotsPerMeter96);
        return img;
    }();
    return device;
}

Qt::Alignment horizontalAlignment(int alignment)
{
    if (alignment == 0)
        return Qt::AlignLeft;
    if (alignment == 2)
        return Qt::AlignRight;
    return Qt::AlignHCenter;
}

// Lays the text out in lines of `width`; returns the laid-out size (widest line without
// trailing spaces, summed line heights).
QSizeF layoutLines(QTextLayout &layout, const QFont &font, const QString &text, qreal width, int alignment)
{
    layout.setText(text);
    layout.setFont(font);
    QTextOption option(horizontalAlignment(alignment));
    // Breaks between words where possible and inside a word only when it is wider than the line,
    // so long words and text without spaces still fit.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Keeps the shaped text after endLayout, which helps paint() since it draws the same layout up
    // to nine times.
    layout.setCacheEnabled(true);
    qreal y = 0.0;
    qreal w = 0.0;
    layout.beginLayout();
    // createLine returns an invalid line once the text is used up, which ends the loop. Each line
    // needs its width before its height and natural width can be read.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0.0, y));
        y += line.height();
        w = std::max(w, line.naturalTextWidth());
    }
    layout.endLayout();
    return QSizeF(w, y);
}

QColor toColor(const std::array<float, 4> &c)
{
    return QColor::fromRgbF(std::clamp(c[0], 0.f, 1.f), std::clamp(c[1], 0.f, 1.f), std::clamp(c[2], 0.f, 1.f),
                            std::clamp(c[3], 0.f, 1.f));
}

} // namespace

// Remembers just the last font asked for, so alternating between two styles rebuilds it on each
// call.
QFont SubtitleTextPainter::font(const QString &family, float pixelSize, bool bold, bool italic)
{
    if (m_hasFont && family == m_family && pixelSize == m_size && bold == m_bold && italic == m_italic)
        return m_font;
    QFont f(family);
    // 48 pixels become 36 pt, which at 96 dpi is 48 pixels again. The floor of 1 keeps the point
    // size positive, as Qt requires; m_size below keeps the unclamped request so that the same
    // request matches next time.
    f.setPointSizeF(std::max(1.0f, pixelSize) * 0.75);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setItalic(italic);
    f.setStyleStrategy(QFont::PreferAntialias);
    m_font = f;
    m_family = family;
    m_size = pixelSize;
    m_bold = bold;
    m_italic = italic;
    m_hasFont = true;
    return m_font;
}

// The alignment passed on is arbitrary here: it moves lines sideways but changes neither their
// natural width nor their height.
QSizeF SubtitleTextPainter::measure(const QString &text, const QString &family, float pixelSize, bool bold,
                                    bool italic, float maxWidth)
{
    if (text.isEmpty())
        return {};
    QTextLayout layout(text, font(family, pixelSize, bold, italic), &measureDevice());
    return layoutLines(layout, layout.font(), text, std::max(1.0f, maxWidth), 1);
}

// Clips the box to the canvas. With x = -0.1 and width 0.3 on 1920 pixels, left is 0 and right
// about 384. Right and bottom are clamped from left and top upwards, so a negative size gives an
// empty box, which paint() rejects.
QRectF SubtitleTextPainter::boxInPixels(const SubtitleDrawParams &p, const QSize &canvas)
{
    const qreal W = canvas.width();
    const qreal H = canvas.height();
    const qreal left = std::clamp<qreal>(p.x * W, 0.0, W);
    const qreal top = std::clamp<qreal>(p.y * H, 0.0, H);
    const qreal right = std::clamp<qreal>((p.x + p.width) * W, left, W);
    const qreal bottom = std::clamp<qreal>((p.y + p.height) * H, top, H);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// When this returns false, region and image have not been touched and may still hold an earlier
// subtitle.
bool SubtitleTextPainter::paint(const SubtitleDrawParams &p, const QSize &canvas, QRect *region, QImage *image)
{
    const QRectF box = boxInPixels(p, canvas);
    if (p.text.isEmpty() || box.isEmpty())
        return false;

    // Glyphs and their outline may reach a little past the box; paint a margin around it.
    const int margin = int(std::ceil(std::max(0.0f, p.outlineWidth))) + 4;
    // The box is rounded outwards to whole pixels before the margin is added: an outline of 2
    // gives a margin of 6. The cut to the canvas keeps the region within it.
    const QRect area = box.toAlignedRect().adjusted(-margin, -margin, margin, margin)
                           .intersected(QRect(QPoint(0, 0), canvas));
    if (area.isEmpty())
        return false;
    // An image of the right size is reused with its resolution already set. A new one needs the 96
    // dpi set before the layout is made, or the text would differ in size from what was measured.
    if (image->size() != area.size()) {
        *image = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        image->setDotsPerMeterX(kDotsPerMeter96);
        image->setDotsPerMeterY(kDotsPerMeter96);
    }
    // A new QImage has undefined pixels and a reused one holds the last subtitle, so both are
    // cleared.
    image->fill(Qt::transparent);
    *region = area;

    QPainter painter(image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // From here on drawing uses canvas coordinates, with the region's corner landing on the
    // image's origin.
    painter.translate(-area.topLeft());

    QRectF textRect = box;
    // Padding is taken from inside the box, so the background fills the box and the text wraps in
    // the narrower width left over.
    if (p.showBackground) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(toColor(p.backgroundColor));
        painter.drawRoundedRect(box, p.backgroundCornerRadius, p.backgroundCornerRadius);
        textRect = box.adjusted(p.backgroundPadding, p.backgroundPadding, -p.backgroundPadding,
                                -p.backgroundPadding);
    }

    QTextLayout layout(p.text, font(p.fontFamily, p.fontSize, p.bold, p.italic), image);
    // A box sized from a measurement comes back a hair narrower through the float fractions;
    // the slack keeps the measured line breaks.
    layoutLines(layout, layout.font(), p.text, std::max<qreal>(1.0, textRect.width() + 0.5), p.alignment);

    // The outline is the whole text drawn eight times around its place, before the fill so that
    // the fill covers the middle. Diagonal copies lie about 1.41 times further out: 2.83 pixels
    // for a width of 2, still inside the margin of 6.
    if (p.outlineWidth > 0.0f) {
        painter.setPen(toColor(p.outlineColor));
        static const int offsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
        for (const auto &o : offsets)
            layout.draw(&painter, textRect.topLeft() + QPointF(o[0], o[1]) * p.outlineWidth);
    }
    painter.setPen(toColor(p.textColor));
    // Text starts at the top of the box and is not clipped to it; lines that run past the bottom
    // show until the image ends.
    layout.draw(&painter, textRect.topLeft());
    return true;
}
