#pragma once

#include "SubtitleDrawParams.h"
#include "SubtitleTextPainter.h"

#include <QImage>
#include <QOpenGLFunctions>
#include <QRect>
#include <QSize>
#include <QString>

class QOpenGLExtraFunctions;

// The subtitle of the compositor: its font, the text painted into an image of the subtitle's
// area and the texture that area is uploaded to (top-left; it grows to the largest area seen).
// Needs the compositor's context current for upload() and release().
class GLSubtitleOverlay
{
public:
    // Registers the font once; an empty path keeps the system font.
    void initialize(const QString &fontPath);
    bool isInitialized() const { return m_initialized; }
    void release(QOpenGLExtraFunctions *f);

    // Paints the entry for a canvas of `canvas` and uploads its area; false when there is
    // nothing to draw. `region`: the area in canvas pixels.
    bool upload(QOpenGLExtraFunctions *f, const SubtitleDrawParams &params, const QSize &canvas, QRect *region);
    GLuint texture() const { return m_texture; }
    QSize textureSize() const { return m_textureSize; }

    QSizeF measure(const QString &text, const QString &fontFamily, float fontSize, bool bold, bool italic,
                   float maxWidth);

private:
    bool m_initialized = false;
    int m_fontId = -1;
    GLuint m_texture = 0;
    QSize m_textureSize;
    QImage m_image;
    SubtitleTextPainter m_painter;
};
