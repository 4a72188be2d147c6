#pragma once

#include "composition/GPUCompositorGL.h"

#include <QColor>
#include <QPainter>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QTest>

#include <functional>
#include <memory>

extern "C" {
#include <libavutil/frame.h>
}

// Every GL context of the program belongs to Qt's global share group, as in the programs.
#define COMPOSITOR_TEST_MAIN(TestClass)                                                             \
    int main(int argc, char **argv)                                                                 \
    {                                                                                               \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                \
        QGuiApplication app(argc, argv);                                                            \
        TestClass test;                                                                             \
        return QTest::qExec(&test, argc, argv);                                                     \
    }

inline std::unique_ptr<GPUCompositorGL> makeCompositor(const QSize &size = QSize(1920, 1080))
{
    auto compositor = std::make_unique<GPUCompositorGL>();
    if (!compositor->initialize(size))
        return nullptr;
    return compositor;
}

inline QImage solidImage(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Finishes the frame and reads the presented canvas back.
inline QImage finishAndRead(GPUCompositorGL &compositor)
{
    GPUFrame *frame = compositor.endFrame();
    QImage image;
    if (!frame || !compositor.frameToImage(frame, &image))
        return {};
    return image;
}

inline bool near(QRgb a, QRgb b, int tolerance = 2)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance && qAbs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

// The bounding box of pixels close to `color`.
inline QRect boundsOf(const QImage &image, QRgb color, int tolerance = 8)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (near(line[x], color, tolerance))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

inline QString rgbText(QRgb c)
{
    return QStringLiteral("(%1,%2,%3,%4)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).arg(qAlpha(c));
}

// A BT.709 limited-range 4:2:0 picture as a decoder gives it, its samples from `luma` and
// `chroma` (Cb, Cr at a chroma position); null if FFmpeg cannot allocate it.
inline AVFrame *yuvPicture(const QSize &size, const std::function<uint8_t(int x, int y)> &luma,
                           const std::function<std::pair<uint8_t, uint8_t>(int x, int y)> &chroma)
{
    AVFrame *av = av_frame_alloc();
    av->format = AV_PIX_FMT_YUV420P;
    av->width = size.width();
    av->height = size.height();
    av->colorspace = AVCOL_SPC_BT709;
    av->color_range = AVCOL_RANGE_MPEG;
    if (av_frame_get_buffer(av, 0) < 0) {
        av_frame_free(&av);
        return nullptr;
    }
    for (int y = 0; y < av->height; ++y)
        for (int x = 0; x < av->width; ++x)
            av->data[0][y * av->linesize[0] + x] = luma(x, y);
    for (int y = 0; y < av->height / 2; ++y) {
        for (int x = 0; x < av->width / 2; ++x) {
            const auto [cb, cr] = chroma(x, y);
            av->data[1][y * av->linesize[1] + x] = cb;
            av->data[2][y * av->linesize[2] + x] = cr;
        }
    }
    return av;
}

// A white canvas-sized picture with coloured vertical stripes every `pitch` pixels.
inline GPUFramePtr stripedPicture(GPUCompositorGL &c, const QSize &size, int pitch)
{
    QImage pattern(size, QImage::Format_ARGB32);
    pattern.fill(Qt::white);
    QPainter painter(&pattern);
    for (int x = 0; x < size.width(); x += pitch)
        painter.fillRect(x, 0, pitch / 2, size.height(), QColor(x % 256, 80, 200));
    painter.end();
    return c.createFrameFromImage(pattern);
}

// A cursor style whose arrow is a red 48x72 block, its image kept in `dir`.
inline bool loadRedArrowCursor(GPUCompositorGL &c, const QTemporaryDir &dir)
{
    const QString arrow = dir.filePath(QStringLiteral("arrow.png"));
    if (!solidImage(QSize(48, 72), Qt::red).save(arrow))
        return false;
    CursorImagePaths cursors;
    cursors.styleId = QStringLiteral("test");
    cursors.arrowPath = arrow;
    return c.loadCursors(cursors);
}
