#pragma once

#include "composition/GPUCompositorGL.h"

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QTest>

#include <memory>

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
