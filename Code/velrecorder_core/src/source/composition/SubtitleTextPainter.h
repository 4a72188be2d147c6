#pragma once

#include "SubtitleDrawParams.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QSizeF>

// Draws subtitle text (rounded box, eight-copy outline, text) into an image with QPainter and
// measures text with the same layout, so a measured box always holds the drawn text.
class SubtitleTextPainter
{
public:
    // The font as the renderer uses it; cached while family, size and style stay the same.
    QFont font(const QString &family, float pixelSize, bool bold, bool italic);

    QSizeF measure(const QString &text, const QString &family, float pixelSize, bool bold, bool italic,
                   float maxWidth);

    // Paints one subtitle for a canvas of canvasSize into `image`, which covers `region` of the
    // canvas (the image is reallocated when its size differs). Returns false when nothing was drawn.
    bool paint(const SubtitleDrawParams &params, const QSize &canvasSize, QRect *region, QImage *image);

    // The subtitle box in canvas pixels, clamped to the canvas.
    static QRectF boxInPixels(const SubtitleDrawParams &params, const QSize &canvasSize);

private:
    QFont m_font;
    QString m_family;
    float m_size = 0.0f;
    bool m_bold = false;
    bool m_italic = false;
    bool m_hasFont = false;
};
