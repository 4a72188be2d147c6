// Device, layer drawing, colour conversion, frames and the hand-over to other threads, on llvmpipe.
#include "CompositorTestSupport.h"
#include "frames/GLFrameData.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QPainter>
#include <QRegularExpression>
#include <QThread>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <vector>

namespace {

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

// A 4x4 grid of distinct colours, 100 px per cell.
QImage gridImage()
{
    // The sixteen cells cover all 400x400 pixels, so none of the image's initial memory shows
    // through. Column sets red and row sets green, which lets a single pixel tell which cell it
    // came from.
    QImage image(400, 400, QImage::Format_ARGB32);
    QPainter p(&image);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            p.fillRect(col * 100, row * 100, 100, 100, QColor(col * 80, row * 80, 200));
    return image;
}

// Must use the same formula as gridImage(); cell (3, 2) is (240, 160, 200).
QRgb gridColor(int col, int row)
{
    return qRgb(col * 80, row * 80, 200);
}

// Seven colour bars and a mid-grey bar.
QImage colourBars(const QSize &size)
{
    static const QRgb bars[] = {qRgb(191, 191, 191), qRgb(191, 191, 0), qRgb(0, 191, 191), qRgb(0, 191, 0),
                                qRgb(191, 0, 191), qRgb(191, 0, 0), qRgb(0, 0, 191), qRgb(128, 128, 128)};
    QImage image(size, QImage::Format_ARGB32);
    QPainter p(&image);
    // Eight equal bars rounded down, with the last one taking the rest: 1920 gives 240 each, 1921
    // would give the grey bar 241.
    const int w = size.width() / 8;
    for (int i = 0; i < 8; ++i)
        p.fillRect(i * w, 0, i == 7 ? size.width() - 7 * w : w, size.height(), QColor(bars[i]));
    return image;
}

// A decoder-like frame with its buffers, tagged BT.709 limited range (a small untagged frame
// would be read as BT.601; recordings say what they are). Free it with av_frame_free.
AVFrame *bt709Frame(int format, int width, int height)
{
    AVFrame *av = av_frame_alloc();
    av->format = format;
    av->width = width;
    av->height = height;
    av->colorspace = AVCOL_SPC_BT709;
    av->color_range = AVCOL_RANGE_MPEG;
    // av_frame_free() also sets the pointer to null, so a failed allocation reaches the caller as
    // null and is caught by its check.
    if (av_frame_get_buffer(av, 0) < 0)
        av_frame_free(&av);
    return av;
}

} // namespace

// Most tests share one compositor with a 1920x1080 canvas, and their pixel positions rely on that
// size. Each frame starts from a clear, so what one test draws does not show in the next. Tests
// that resize the canvas, hold on to many textures or destroy the compositor make a small one of
// their own. Results are checked by reading the finished frame back into a QImage.
class TestGpuCompositor : public QObject
{
    Q_OBJECT

    std::unique_ptr<GPUCompositorGL> c;

    // A layer showing `frame` in the canvas rectangle (x, y, width, height), all as fractions.
    static LayerDrawParams layerAt(GPUFrame *frame, double x, double y, double width, double height)
    {
        LayerDrawParams p;
        p.frame = frame;
        p.x = x;
        p.y = y;
        p.width = width;
        p.height = height;
        return p;
    }

    // One complete frame with a single layer, read back to memory, so the images of two calls can
    // be kept and compared after the compositor has moved on.
    QImage drawOne(const LayerDrawParams &params, const QColor &clear = Qt::black)
    {
        c->beginFrame(clear.redF(), clear.greenF(), clear.blueF(), clear.alphaF());
        c->drawLayer(params);
        return finishAndRead(*c);
    }

private slots:
    void initTestCase()
    {
        c = makeCompositor();
        QVERIFY2(c, "the compositor did not initialise (every shader must compile and link)");
        QVERIFY(c->isSoftwareRenderer()); // llvmpipe in the test environment
        QVERIFY(!c->isLowEndGpu());
        QVERIFY(!c->isDeviceLost());
        // Textures made here are used by other contexts, such as that of the reader thread below,
        // which share with the global context. Without this their texture names would mean nothing
        // there.
        QVERIFY(QOpenGLContext::areSharing(c->context(), QOpenGLContext::globalShareContext()));
    }

    void initializeTwiceKeepsTheFirstSize()
    {
        // A second call reports success but changes nothing; a new canvas size has to go through
        // resize().
        QVERIFY(c->initialize(QSize(640, 480)));
        QCOMPARE(c->canvasSize(), QSize(1920, 1080));
    }

    void layerEdges()
    {
        GPUFramePtr red = c->createFrameFromImage(solidImage(QSize(64, 64), Qt::red));
        LayerDrawParams p = layerAt(red.get(), 0.25, 0.25, 0.5, 0.5);
        // Each edge is probed one pixel inside and two outside: on the left 481 is red and 478 is
        // black, while 479 and 480 are left out as they may go either way through rounding.
        const QImage out = drawOne(p);
        QCOMPARE(out.size(), QSize(1920, 1080));
        // The rectangle spans pixels 480..1439 across and 270..809 down, each edge within 1 px.
        QVERIFY(near(out.pixel(481, 540), kRed));
        QVERIFY(near(out.pixel(478, 540), kBlack));
        QVERIFY(near(out.pixel(1438, 540), kRed));
        QVERIFY(near(out.pixel(1441, 540), kBlack));
        QVERIFY(near(out.pixel(960, 271), kRed));
        QVERIFY(near(out.pixel(960, 268), kBlack));
        QVERIFY(near(out.pixel(960, 808), kRed));
        QVERIFY(near(out.pixel(960, 811), kBlack));
    }

    void paddedDecoderSurfaceNeverShowsPaddingRows()
    {
        // A 1920x1088 NV12 decoder picture holding 1080 rows of grey; the padding rows are red.
        AVFrame *av = av_frame_alloc();
        av->format = AV_PIX_FMT_NV12;
        av->width = 1920;
        av->height = 1088;
        QCOMPARE(av_frame_get_buffer(av, 0), 0);
        // Luma 126 is mid-grey: (126 - 16) * 255 / 219 = 128. Chroma has half the rows, so its
        // padding starts at row 540, to match luma row 1080.
        for (int y = 0; y < 1088; ++y)
            memset(av->data[0] + y * av->linesize[0], y < 1080 ? 126 : 81, 1920);
        for (int y = 0; y < 544; ++y) {
            uint8_t *uv = av->data[1] + y * av->linesize[1];
            for (int x = 0; x < 960; ++x) {
                uv[2 * x] = y < 540 ? 128 : 90;
                uv[2 * x + 1] = y < 540 ? 128 : 240;
            }
        }
        // The visible height is passed apart from the height of the decoder picture: the texture
        // keeps all 1088 rows and drawing has to stop at 1080 of them.
        GPUFramePtr frame = c->createFrameFromHWFrame(av, 1920, 1080);
        av_frame_free(&av);
        QVERIFY(frame);
        QVERIFY(frame->isNV12);
        QCOMPARE(frame->textureHeight, 1088);

        c->beginFrame(0, 0, 0, 1);
        c->drawFrame(frame.get());
        const QImage out = finishAndRead(*c);
        // Row 1079 is the one at risk. Its centre, 1079.5, is 539.75 in chroma rows, past the
        // centre of the last good one at 539.5, so linear filtering would mix in a quarter of the
        // red row 540 unless the sampling stops short of it.
        for (int x : {0, 960, 1919}) {
            for (int y : {0, 540, 1078, 1079})
                QVERIFY2(near(out.pixel(x, y), qRgb(128, 128, 128)),
                         qPrintable(QStringLiteral("(%1, %2): ").arg(x).arg(y) + rgbText(out.pixel(x, y))));
        }
    }

    void decodedFrameFormats_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("nv12") << int(AV_PIX_FMT_NV12) << true;
        QTest::newRow("yuv420p") << int(AV_PIX_FMT_YUV420P) << true;
        QTest::newRow("bgra") << int(AV_PIX_FMT_BGRA) << true;
        QTest::newRow("rgb24") << int(AV_PIX_FMT_RGB24) << false;
    }

    void decodedFrameFormats()
    {
        // BT.709 limited (Y 63, U 102, V 240) is full-range red; BGRA carries it directly.
        QFETCH(int, format);
        QFETCH(bool, accepted);
        AVFrame *av = bt709Frame(format, 64, 32);
        QVERIFY(av);
        for (int y = 0; y < 32; ++y) {
            uint8_t *row0 = av->data[0] + y * av->linesize[0];
            for (int x = 0; x < 64; ++x) {
                if (format == AV_PIX_FMT_BGRA) {
                    row0[4 * x] = 0; row0[4 * x + 1] = 0; row0[4 * x + 2] = 255; row0[4 * x + 3] = 255;
                } else if (format != AV_PIX_FMT_RGB24) {
                    // With these values red is (63 - 16) * 255 / 219 + 1.793 * (240 - 128) = 54.7
                    // + 200.8, about 255, while green and blue come out near 0.
                    row0[x] = 63;
                }
            }
            // Chroma has 16 rows for the 32 of luma, so the rest of the loop must not run for the
            // lower half. Packed formats have no second plane at all, and writing to it would go
            // through a null pointer.
            if (y >= 16 || format == AV_PIX_FMT_BGRA || format == AV_PIX_FMT_RGB24)
                continue;
            for (int x = 0; x < 32; ++x) {
                if (format == AV_PIX_FMT_NV12) {
                    av->data[1][y * av->linesize[1] + 2 * x] = 102;
                    av->data[1][y * av->linesize[1] + 2 * x + 1] = 240;
                } else {
                    av->data[1][y * av->linesize[1] + x] = 102;
                    av->data[2][y * av->linesize[2] + x] = 240;
                }
            }
        }
        // The expected warning has to be announced before the call that causes it; QtTest also
        // fails the test if it never comes.
        if (!accepted)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[GL\\] 帧格式不符:")));
        GPUFramePtr frame = c->createFrameFromHWFrame(av, 64, 32);
        av_frame_free(&av);
        QCOMPARE(bool(frame), accepted);
        if (!accepted)
            return;
        // The decoder picture has already been freed, so the frame must stand on textures of its
        // own.
        QVERIFY(frame->ownsTexture);
        c->beginFrame(0, 0, 0, 1);
        c->drawFrame(frame.get());
        const QImage out = finishAndRead(*c);
        QVERIFY2(near(out.pixel(960, 540), kRed, 3), qPrintable(rgbText(out.pixel(960, 540))));
    }

    void planarAndNv12PicturesLookAlike_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("even") << QSize(96, 54);
        QTest::newRow("odd") << QSize(95, 53);
    }

    void planarAndNv12PicturesLookAlike()
    {
        // The same samples as planar 4:2:0 (chroma interleaved on upload) and as NV12.
        QFETCH(QSize, size);
        // Rounded up, so the odd size 95x53 has 48x27 chroma samples; rounding down would leave
        // the last column and row without colour.
        const int cw = (size.width() + 1) / 2;
        const int ch = (size.height() + 1) / 2;
        AVFrame *planar = bt709Frame(AV_PIX_FMT_YUV420P, size.width(), size.height());
        AVFrame *nv12 = bt709Frame(AV_PIX_FMT_NV12, size.width(), size.height());
        QVERIFY(planar && nv12);
        // The sum passes 255 near the far corner and wraps, 40 + 2 * 95 + 53 = 283 becoming 27.
        // That is harmless here because both pictures get the same bytes.
        for (AVFrame *av : {planar, nv12}) {
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    av->data[0][y * av->linesize[0] + x] = uint8_t(40 + 2 * x + y);
        }
        for (int y = 0; y < ch; ++y) {
            for (int x = 0; x < cw; ++x) {
                const uint8_t u = uint8_t(60 + 3 * x);
                const uint8_t v = uint8_t(200 - 2 * y - x);
                planar->data[1][y * planar->linesize[1] + x] = u;
                planar->data[2][y * planar->linesize[2] + x] = v;
                nv12->data[1][y * nv12->linesize[1] + 2 * x] = u;
                nv12->data[1][y * nv12->linesize[1] + 2 * x + 1] = v;
            }
        }
        GPUFramePtr fromPlanar = c->createFrameFromHWFrame(planar, size.width(), size.height());
        GPUFramePtr fromNv12 = c->createFrameFromHWFrame(nv12, size.width(), size.height());
        QVERIFY(fromPlanar && fromNv12);
        const QImage a = drawOne(layerAt(fromPlanar.get(), 0.0, 0.0, 1.0, 1.0));
        const QImage b = drawOne(layerAt(fromNv12.get(), 0.0, 0.0, 1.0, 1.0));
        // A frame made from one layout refills from the other.
        QVERIFY(c->updateFrameFromHWFrame(fromNv12.get(), planar));
        const QImage refilled = drawOne(layerAt(fromNv12.get(), 0.0, 0.0, 1.0, 1.0));
        av_frame_free(&planar);
        av_frame_free(&nv12);
        for (const QImage *other : {&b, &refilled}) {
            // A grid of every seventh row and fifth column is compared for equality, with no
            // tolerance: both layouts are expected to end in the same textures, so there is no
            // rounding to allow for.
            for (int y = 0; y < a.height(); y += 7) {
                for (int x = 0; x < a.width(); x += 5) {
                    if (a.pixel(x, y) != other->pixel(x, y))
                        QFAIL(qPrintable(QStringLiteral("(%1, %2): %3 against %4")
                                             .arg(x).arg(y).arg(rgbText(a.pixel(x, y)), rgbText(other->pixel(x, y)))));
                }
            }
        }
        // The picture is not flat: the comparison means something.
        QVERIFY(a.pixel(100, 100) != a.pixel(1800, 1000));
    }

    void roundedCornerAlpha()
    {
        GPUFramePtr white = c->createFrameFromImage(solidImage(QSize(160, 90), Qt::white));
        LayerDrawParams p = layerAt(white.get(), 0.0, 0.0, 1.0, 1.0);
        p.cornerRadius = 0.5;
        // Width over height of the layer in pixels; with it the corner is a circle on the canvas
        // and not an ellipse stretched to 16:9.
        p.cornerRectRatio = 16.0f / 9.0f;
        // The clear is fully transparent, so the alpha read back is the coverage of the layer
        // alone.
        const QImage out = drawOne(p, QColor(0, 0, 0, 0));
        QCOMPARE(qAlpha(out.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(out.pixel(1919, 1079)), 0);
        QCOMPARE(qAlpha(out.pixel(960, 540)), 255);
        // Radius 0.25 of the height: 270 px. On the diagonal just inside the arc: opaque.
        QCOMPARE(qAlpha(out.pixel(270, 100)), 255);
        // The arc's centre is (270, 270). From there (30, 30) is 240 * 1.41 = 339 px away, beyond
        // the radius of 270, while (270, 100) above is 170 px away and inside.
        QCOMPARE(qAlpha(out.pixel(30, 30)), 0);
    }

    void shadowWhereItBelongs()
    {
        GPUFramePtr red = c->createFrameFromImage(solidImage(QSize(64, 64), Qt::red));
        // The layer spans 0.1 to 0.9. The offset moves the shadow to 0.11..0.91 and the blur adds
        // 0.02 on each side, which gives the quad described below.
        LayerDrawParams p = layerAt(red.get(), 0.1, 0.1, 0.8, 0.8);
        p.shadowEnabled = true;
        p.shadowBlur = 0.02f;
        p.shadowOffsetX = 0.01f;
        p.shadowOffsetY = 0.01f;
        p.shadowOpacity = 0.6f;
        const QImage out = drawOne(p, Qt::white);
        // Shadow quad (0.09, 0.09)-(0.93, 0.93): full strength 0.6 inside (0.11, 0.11)-(0.91, 0.91),
        // fading to nothing at the quad's border.
        auto grey = [&](double fx, double fy) { return qGray(out.pixel(int(fx * 1920), int(fy * 1080))); };
        QVERIFY(near(out.pixel(960, 540), kRed));
        // Between the layer's edge at 0.9 and 0.91 the full shadow is visible next to the picture:
        // white under a strength of 0.6 is 255 * 0.4 = 102.
        QVERIFY2(qAbs(grey(0.905, 0.5) - 102) <= 6, qPrintable(QString::number(grey(0.905, 0.5))));
        QVERIFY2(qAbs(grey(0.5, 0.905) - 102) <= 6, qPrintable(QString::number(grey(0.5, 0.905))));
        QVERIFY(grey(0.918, 0.5) > grey(0.905, 0.5) && grey(0.918, 0.5) < 250);
        QCOMPARE(grey(0.935, 0.5), 255);
        QCOMPARE(grey(0.5, 0.94), 255);
        // The offset moves the shadow right and down: faint above and left of the layer.
        QVERIFY(grey(0.095, 0.5) >= 240);
        QVERIFY(grey(0.5, 0.095) >= 240);
        QCOMPARE(grey(0.085, 0.5), 255);
    }

    void shadowUnderAnOpaqueLayerMatchesTheWholeShadow_data()
    {
        // zoom, centre x, corner radius, opacity, crop width (0: none)
        QTest::addColumn<float>("zoom");
        QTest::addColumn<double>("centreX");
        QTest::addColumn<double>("corner");
        QTest::addColumn<float>("opacity");
        QTest::addColumn<double>("cropWidth");
        QTest::newRow("plain") << 1.0f << 0.5 << 0.0 << 1.0f << 0.0;
        QTest::newRow("rounded corners") << 1.0f << 0.5 << 0.4 << 1.0f << 0.0;
        // At zoom z the view reaches 0.5 / z to each side of the centre: here 0.3 - 0.25 to 0.3 +
        // 0.25, that is 0.05 to 0.55, all picture, so the layer hides the shadow as usual.
        QTest::newRow("zoomed inside the picture") << 2.0f << 0.3 << 0.2 << 1.0f << 0.0;
        // The view runs from -0.15 to 0.35. Left of 0 there is no picture, the layer is
        // transparent there, and the shadow has to be drawn under that strip.
        QTest::newRow("zoom reaching past the picture") << 2.0f << 0.1 << 0.0 << 1.0f << 0.0;
        QTest::newRow("zoomed out") << 0.5f << 0.5 << 0.0 << 1.0f << 0.0;
        QTest::newRow("cropped and zoomed") << 1.5f << 0.6 << 0.0 << 1.0f << 0.5;
        QTest::newRow("cropped, zoom reaching past the picture") << 1.5f << 0.95 << 0.0 << 1.0f << 0.5;
        // A layer that lets the background through does not hide its shadow, so nothing may be
        // skipped.
        QTest::newRow("faded") << 1.0f << 0.5 << 0.0 << 0.7f << 0.0;
    }

    void shadowUnderAnOpaqueLayerMatchesTheWholeShadow()
    {
        // The shadow is skipped where a decoded picture covers it; every pixel must come out as
        // when the whole shadow is drawn first (here under a fully transparent stand-in layer).
        QFETCH(float, zoom);
        QFETCH(double, centreX);
        QFETCH(double, corner);
        QFETCH(float, opacity);
        QFETCH(double, cropWidth);
        AVFrame *av = bt709Frame(AV_PIX_FMT_YUV420P, 320, 180);
        QVERIFY(av);
        // The luma varies from pixel to pixel, so a picture shifted or resampled differently in
        // one of the two ways of drawing would show up as well.
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 320; ++x)
                av->data[0][y * av->linesize[0] + x] = uint8_t(16 + (x + y) % 200);
        for (int y = 0; y < 90; ++y) {
            memset(av->data[1] + y * av->linesize[1], 90 + y, 160);
            memset(av->data[2] + y * av->linesize[2], 200 - y, 160);
        }
        GPUFramePtr picture = c->createFrameFromHWFrame(av, 320, 180);
        av_frame_free(&av);
        QVERIFY(picture && picture->isNV12);
        GPUFramePtr clear = c->createFrameFromImage(solidImage(QSize(16, 16), QColor(0, 0, 0, 0)));

        // The edges fall between pixels on purpose, 0.103 * 1920 = 197.76 and 0.127 * 1080 =
        // 137.16: a skipped area rounded outwards by a pixel would leave a seam there.
        LayerDrawParams p = layerAt(picture.get(), 0.103, 0.127, 0.79, 0.71);
        p.cornerRectRatio = float(0.79 * 1920 / (0.71 * 1080));
        p.cornerRadius = corner;
        p.opacity = opacity;
        p.zoomFactor = zoom;
        p.zoomCenterX = centreX;
        p.zoomCenterY = 0.45;
        if (cropWidth > 0.0) {
            // With a width of 0.5 the crop starts at 0.5, so the zoom meets the picture's real
            // right edge and the crop's edge in the same place.
            p.cropX = 1.0 - cropWidth; // the right edge of the picture
            p.cropY = 0.1;
            p.cropWidth = cropWidth;
            p.cropHeight = 0.6;
        }
        p.shadowEnabled = true;
        p.shadowBlur = 0.04f;
        p.shadowOffsetX = 0.012f;
        p.shadowOffsetY = -0.008f;
        p.shadowOpacity = 0.8f;
        const QColor background(40, 200, 120);
        const QImage skipped = drawOne(p, background);

        LayerDrawParams stand = p;
        stand.frame = clear.get();
        LayerDrawParams layer = p;
        layer.shadowEnabled = false;
        c->beginFrame(background.redF(), background.greenF(), background.blueF(), 1.0f);
        c->drawLayer(stand);
        c->drawLayer(layer);
        const QImage whole = finishAndRead(*c);
        QCOMPARE(skipped.size(), whole.size());
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x) {
                // No tolerance: an area left out by mistake may differ by just a few levels at a
                // soft edge.
                if (skipped.pixel(x, y) != whole.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("(%1, %2): %3, whole shadow %4")
                                         .arg(x).arg(y).arg(rgbText(skipped.pixel(x, y)), rgbText(whole.pixel(x, y)))));
            }
        }
    }

    void zoomShowsTheMiddleHalf_data()
    {
        QTest::addColumn<QPoint>("canvas");
        QTest::addColumn<QPoint>("cell");
        QTest::newRow("top-left") << QPoint(60, 40) << QPoint(1, 1);
        QTest::newRow("top-right") << QPoint(1860, 40) << QPoint(2, 1);
        QTest::newRow("bottom-left") << QPoint(60, 1040) << QPoint(1, 2);
        QTest::newRow("bottom-right") << QPoint(1860, 1040) << QPoint(2, 2);
    }

    void zoomShowsTheMiddleHalf()
    {
        // At zoom 2 the view covers 0.25 to 0.75 of the picture. Canvas x 60 maps to 0.5 + (60 /
        // 1920 - 0.5) / 2 = 0.266, pixel 106 of 400, in column 1; the outer cells are out of
        // sight.
        QFETCH(QPoint, canvas);
        QFETCH(QPoint, cell);
        GPUFramePtr grid = c->createFrameFromImage(gridImage());
        LayerDrawParams p = layerAt(grid.get(), 0.0, 0.0, 1.0, 1.0);
        p.zoomFactor = 2.0f;
        const QImage out = drawOne(p);
        const QRgb got = out.pixel(canvas);
        QVERIFY2(near(got, gridColor(cell.x(), cell.y())), qPrintable(rgbText(got)));
    }

    void framesSayWhetherEveryPixelIsOpaque_data()
    {
        QTest::addColumn<float>("clearAlpha");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<double>("corner");
        QTest::addColumn<float>("zoom");
        QTest::addColumn<bool>("opaque");
        const QRectF whole(0, 0, 1, 1);
        // An empty rectangle tells the test to draw no layer, so the clear alone decides.
        QTest::newRow("opaque clear, nothing drawn") << 1.0f << QRectF() << 0.0 << 1.0f << true;
        QTest::newRow("clear with alpha, nothing drawn") << 0.5f << QRectF() << 0.0 << 1.0f << false;
        QTest::newRow("a picture over the whole canvas") << 0.5f << whole << 0.0 << 1.0f << true;
        QTest::newRow("zoomed inside the picture") << 0.5f << whole << 0.0 << 2.0f << true;
        QTest::newRow("padded picture") << 0.5f << QRectF(0.05, 0.05, 0.9, 0.9) << 0.0 << 1.0f << false;
        QTest::newRow("rounded corners") << 0.5f << whole << 0.2 << 1.0f << false;
        // At zoom 0.5 the view runs from -0.5 to 1.5, and around the picture the layer is
        // transparent, although its rectangle covers the canvas.
        QTest::newRow("zoomed out") << 0.5f << whole << 0.0 << 0.5f << false;
        // Over an opaque clear, neither margins nor rounded corners can bring transparency back.
        QTest::newRow("padded picture over an opaque clear") << 1.0f << QRectF(0.05, 0.05, 0.9, 0.9) << 0.3 << 1.0f << true;
    }

    void framesSayWhetherEveryPixelIsOpaque()
    {
        QFETCH(float, clearAlpha);
        QFETCH(QRectF, rect);
        QFETCH(double, corner);
        QFETCH(float, zoom);
        QFETCH(bool, opaque);
        AVFrame *av = bt709Frame(AV_PIX_FMT_YUV420P, 64, 36);
        QVERIFY(av);
        // The samples are not filled in: this test looks at alpha alone, and a decoded picture has
        // none of its own.
        GPUFramePtr picture = c->createFrameFromHWFrame(av, 64, 36);
        av_frame_free(&av);
        QVERIFY(picture);
        c->beginFrame(0.2f, 0.3f, 0.4f, clearAlpha);
        if (!rect.isEmpty()) {
            LayerDrawParams p = layerAt(picture.get(), rect.x(), rect.y(), rect.width(), rect.height());
            p.cornerRadius = corner;
            p.zoomFactor = zoom;
            p.zoomCenterX = 0.5;
            p.zoomCenterY = 0.5;
            c->drawLayer(p);
        }
        const QImage out = finishAndRead(*c);
        // The flag is what the compositor claims and the count below is what the pixels say; both
        // must agree with the row. A false claim of opacity is the harmful one, as a viewer may
        // then skip blending.
        QCOMPARE(c->presentedTexture()->opaque, opaque);
        int translucent = 0;
        // Every third pixel is enough: pixel (0, 0) is among them for the rounded corners, and the
        // margins of the padded rows are 96 and 54 px wide.
        for (int y = 0; y < out.height(); y += 3)
            for (int x = 0; x < out.width(); x += 3)
                translucent += qAlpha(out.pixel(x, y)) < 255;
        QCOMPARE(translucent == 0, opaque);
    }

    void samplesOutsideTheTextureAreTransparent()
    {
        GPUFramePtr grid = c->createFrameFromImage(gridImage());
        LayerDrawParams p = layerAt(grid.get(), 0.0, 0.0, 1.0, 1.0);
        p.zoomFactor = 2.0f;
        p.zoomCenterX = 0.1;
        const QImage out = drawOne(p, Qt::blue);
        // Here u = 0.1 + (10 / 1920 - 0.5) / 2 = -0.147. Repeating or stretching the edge of the
        // texture would put a grid colour here; the blue clear must stay.
        QVERIFY(near(out.pixel(10, 540), qRgb(0, 0, 255)));       // maps left of u = 0
        // That is u 0.345, column 1. Down the canvas, v = 0.5 + (600 / 1080 - 0.5) / 2 = 0.528,
        // row 2.
        QVERIFY(near(out.pixel(1900, 600), gridColor(1, 2)));     // u = 0.1 + 0.49 / 2
    }

    void rotationIsInPixels()
    {
        // A square of 480x480 pixels turned by 90 degrees stays a 480x480 square.
        GPUFramePtr red = c->createFrameFromImage(solidImage(QSize(64, 64), Qt::red));
        // The two fractions differ, 0.25 and 0.444, for the same 480 px. A turn carried out in
        // canvas fractions would come out as 853x270, so the square shows which unit is used.
        const double width = 0.25;
        const double height = 480.0 / 1080.0;
        LayerDrawParams p = layerAt(red.get(), 0.5 - width / 2, 0.5 - height / 2, width, height);
        p.rotation = 90.0f;
        const QRect box = boundsOf(drawOne(p), kRed);
        QVERIFY2(qAbs(box.width() - 480) <= 2 && qAbs(box.height() - 480) <= 2,
                 qPrintable(QStringLiteral("%1x%2").arg(box.width()).arg(box.height())));
        QVERIFY(qAbs(box.center().x() - 960) <= 2);
    }

    void mirrorAndCrop()
    {
        GPUFramePtr grid = c->createFrameFromImage(gridImage());
        LayerDrawParams p = layerAt(grid.get(), 0.0, 0.0, 1.0, 1.0);
        p.cropX = 0.5;
        p.cropY = 0.0;
        p.cropWidth = 0.5;
        p.cropHeight = 0.5;
        p.mirrorHorizontal = true;
        const QImage out = drawOne(p);
        // Right half of the top half, mirrored: the left edge shows column 3, the right column 2.
        QVERIFY(near(out.pixel(100, 100), gridColor(3, 0)));
        // Mirrored, x 1800 is 0.0625 into the crop, which is 0.5 + 0.0625 * 0.5 = 0.53 of the
        // picture, column 2. The crop's height turns y 1000 into 0.463, row 1. The mirror works
        // inside the crop and does not swap which half is shown.
        QVERIFY(near(out.pixel(1800, 1000), gridColor(2, 1)));

        p.cropHeight = 0.0; // half a crop is no crop
        p.mirrorHorizontal = false;
        const QImage whole = drawOne(p);
        QVERIFY(near(whole.pixel(100, 100), gridColor(0, 0)));
    }

    void nv12MatchesSwscale()
    {
        const QSize size(1920, 1080);
        const QImage bars = colourBars(size);
        GPUFramePtr source = c->createFrameFromImage(bars);
        c->beginFrame(0, 0, 0, 1);
        c->drawFrame(source.get());
        GPUFrame *canvas = c->endFrame();
        GPUFramePtr nv12 = createNV12Frame(size.width(), size.height());
        QVERIFY(nv12);
        QVERIFY(c->convertToNv12(canvas, nv12.get()));
        std::vector<uint8_t> y(size_t(size.width()) * size.height());
        // Two bytes for each 2x2 block of pixels: half the size of the luma plane, with rows of
        // the same length.
        std::vector<uint8_t> uv(size_t(size.width()) * size.height() / 2);
        QVERIFY(c->readNv12Planes(nv12.get(), y.data(), size.width(), uv.data(), size.width()));

        // Reference: swscale, BT.709 coefficients, full-range input to limited-range output.
        SwsContext *sws = sws_getContext(size.width(), size.height(), AV_PIX_FMT_BGRA, size.width(), size.height(),
                                         AV_PIX_FMT_NV12, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        QVERIFY(sws);
        const int *bt709 = sws_getCoefficients(SWS_CS_ITU709);
        // Both tables are BT.709; the 1 and the 0 after them mean full range in and limited range
        // out. Brightness 0 and 1 << 16, which is 1.0 in 16.16 fixed point, leave the picture
        // otherwise unchanged.
        sws_setColorspaceDetails(sws, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
        std::vector<uint8_t> refY(y.size()), refUV(uv.size());
        const uint8_t *src[1] = {bars.constBits()};
        const int srcStride[1] = {int(bars.bytesPerLine())};
        uint8_t *dst[2] = {refY.data(), refUV.data()};
        const int dstStride[2] = {size.width(), size.width()};
        sws_scale(sws, src, srcStride, 0, size.height(), dst, dstStride);
        sws_freeContext(sws);

        const int barWidth = size.width() / 8;
        for (int bar = 0; bar < 8; ++bar) {
            // The middle of each bar, x 120 for the first: at a border a chroma sample may average
            // two bars, and the two converters need not place it alike.
            const int x = bar * barWidth + barWidth / 2;
            for (int row : {10, 540, 1070}) {
                const int dY = qAbs(int(y[row * size.width() + x]) - refY[row * size.width() + x]);
                // Index of the U byte: half the row, and x rounded down to an even number because
                // U and V alternate. Bar 1 in row 10 has x 360 and index 5 * 1920 + 360 = 9960; V
                // is the byte after it.
                const size_t ci = size_t(row / 2) * size.width() + (x / 2) * 2;
                const int dU = qAbs(int(uv[ci]) - refUV[ci]);
                const int dV = qAbs(int(uv[ci + 1]) - refUV[ci + 1]);
                QVERIFY2(dY <= 2 && dU <= 3 && dV <= 3,
                         qPrintable(QStringLiteral("bar %1: dY %2 dU %3 dV %4").arg(bar).arg(dY).arg(dU).arg(dV)));
            }
        }
        // Mid-grey 128 converts exactly and comes back exactly.
        const int gx = 7 * barWidth + barWidth / 2;
        // 16 + 128 * 219 / 255 = 125.9, stored as 126. On the way back (126 - 16) * 255 / 219 =
        // 128.1, so the grey survives the round trip without loss.
        QCOMPARE(int(y[540 * size.width() + gx]), 126);
        QCOMPARE(int(uv[270 * size.width() + (gx / 2) * 2]), 128);
        QCOMPARE(int(uv[270 * size.width() + (gx / 2) * 2 + 1]), 128);
        c->beginFrame(0, 0, 0, 1);
        c->drawFrame(nv12.get());
        const QImage back = finishAndRead(*c);
        QCOMPARE(back.pixel(gx, 540), qRgb(128, 128, 128));
    }

    void oddSizeNv12UsesARoundedUpChromaPlane()
    {
        GPUFramePtr nv12 = createNV12Frame(1921, 1081);
        QVERIFY(nv12);
        GPUFramePtr source = c->createFrameFromImage(solidImage(QSize(1921, 1081), QColor(128, 128, 128)));
        QVERIFY(c->convertToNv12(source.get(), nv12.get()));
        // The chroma plane is 961x541, yet rows of 962 pairs are asked for: the reader must leave
        // the spare pair at the end of each row and honour the stride. Luma is packed, so its last
        // byte is the bottom right pixel.
        std::vector<uint8_t> y(1921 * 1081), uv(962 * 541 * 2);
        QVERIFY(c->readNv12Planes(nv12.get(), y.data(), 1921, uv.data(), 962 * 2));
        QCOMPARE(int(y.back()), 126);
        QCOMPARE(int(uv[540 * 962 * 2 + 960 * 2]), 128); // the last chroma pixel (961 wide, 541 high)
    }

    void imageFrames()
    {
        QImage image = gridImage();
        GPUFramePtr frame = c->createFrameFromImage(image);
        QVERIFY(frame && frame->ownsTexture);
        QImage back;
        QVERIFY(c->frameToImage(frame.get(), &back));
        QCOMPARE(back, image);

        QImage flipped = image.mirrored(true, false);
        // A refill works in place and needs the same size; an image one pixel wider is refused
        // with a warning, and a null image gives no frame at all.
        QVERIFY(c->updateFrameFromImage(frame.get(), flipped));
        QVERIFY(c->frameToImage(frame.get(), &back));
        QCOMPARE(back, flipped);

        QTest::ignoreMessage(QtWarningMsg, "[GL] updateFrameFromImage 尺寸不匹配 frame: 400 x 400 image: 401 x 400");
        QVERIFY(!c->updateFrameFromImage(frame.get(), QImage(401, 400, QImage::Format_ARGB32)));
        QVERIFY(!c->createFrameFromImage(QImage()));
    }

    void cropFollowsTheRectangleSize()
    {
        GPUFramePtr grid = c->createFrameFromImage(gridImage());
        // The rectangle is in the coordinates of the size passed before it. Pixel (50, 50) of the
        // result is (150, 150) of the grid, cell (1, 1).
        GPUFrame *crop = c->cropFrame(grid.get(), QSize(400, 400), QRect(100, 100, 100, 100));
        QVERIFY(crop);
        QImage out;
        QVERIFY(c->frameToImage(crop, &out));
        QCOMPARE(out.size(), QSize(100, 100));
        QVERIFY(near(out.pixel(50, 50), gridColor(1, 1)));

        // A second crop of another shape must not keep the size of the first. The first was read
        // back before this, so it does not matter if its frame is used again.
        crop = c->cropFrame(grid.get(), QSize(400, 400), QRect(200, 0, 200, 100));
        QVERIFY(crop);
        QVERIFY(c->frameToImage(crop, &out));
        QCOMPARE(out.size(), QSize(200, 100));
        QVERIFY(near(out.pixel(10, 50), gridColor(2, 0)));
        QVERIFY(near(out.pixel(190, 50), gridColor(3, 0)));
        QVERIFY(!c->cropFrame(grid.get(), QSize(400, 400), QRect()));
    }

    void resizeKeepsHandedOutFrames()
    {
        auto small = makeCompositor(QSize(320, 240));
        QVERIFY(small);
        // Asking for the size it already has counts as success.
        QVERIFY(small->resize(QSize(320, 240)));
        small->beginFrame(1, 0, 0, 1);
        GPUFrame *before = small->endFrame();
        QVERIFY(small->resize(QSize(640, 360)));
        QCOMPARE(small->canvasSize(), QSize(640, 360));
        QImage image;
        // The frame was handed out before the resize and is read after it: it must keep its old
        // size and its red, so the resize may not reuse or free its texture.
        QVERIFY(small->frameToImage(before, &image));
        QCOMPARE(image.size(), QSize(320, 240));
        QCOMPARE(image.pixel(5, 5), kRed);
        small->beginFrame(0, 0, 1, 1);
        QCOMPARE(finishAndRead(*small).size(), QSize(640, 360));

        // Never initialised, so it has no context to make textures with; the call has to refuse
        // with a warning.
        GPUCompositorGL fresh;
        QTest::ignoreMessage(QtWarningMsg, "[GL] resize: 未初始化");
        QVERIFY(!fresh.resize(QSize(10, 10)));
    }

    // Readers may hold any number of pictures, across a resize too: none of them is drawn over,
    // even when they hold every texture of the ring.
    void heldPicturesAreNeverDrawnOver()
    {
        auto small = makeCompositor(QSize(64, 48));
        QVERIFY(small);
        // The shared pointer is what keeps the texture in use; the colour and size note what it
        // must still show at the end.
        struct Held
        {
            std::shared_ptr<const GLPresentedTexture> texture;
            QRgb colour;
            QSize size;
        };
        std::vector<Held> held;
        // Five pictures are made before the resize and seven after it, and none is released in the
        // loop, so the old ones still count as taken.
        for (int i = 0; i < 12; ++i) {
            if (i == 5)
                QVERIFY(small->resize(QSize(80, 40)));
            // From the ninth picture on, no texture of the ring is free. The compositor warns each
            // time but still has to deliver a frame, in a texture that no reader holds.
            if (i >= 8)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[GL\\] 所有展示纹理仍被占用")));
            // Red rises by 20 with each picture while green falls, so no two share a colour and a
            // picture drawn over would be noticed.
            const QRgb colour = qRgb(20 * i, 255 - 20 * i, i % 2 ? 255 : 0);
            small->beginFrame(qRed(colour) / 255.0f, qGreen(colour) / 255.0f, qBlue(colour) / 255.0f, 1);
            QVERIFY(small->endFrame());
            held.push_back({ small->presentedTexture(), colour, small->canvasSize() });
        }
        // Comparing each pair of names catches a texture handed out twice, even if its colour
        // happened to be right.
        for (size_t i = 0; i < held.size(); ++i) {
            for (size_t j = 0; j < i; ++j)
                QVERIFY(held[i].texture->texture != held[j].texture->texture);
        }
        for (size_t i = 0; i < held.size(); ++i) {
            QVERIFY(small->makeCurrent());
            QCOMPARE(held[i].texture->size, held[i].size);
            GPUFramePtr view = createFrameFromTexture(held[i].texture->texture, held[i].size.width(),
                                                      held[i].size.height(), held[i].size.width(),
                                                      held[i].size.height());
            QImage image;
            QVERIFY(small->frameToImage(view.get(), &image));
            QCOMPARE(image.size(), held[i].size);
            QVERIFY2(near(image.pixel(3, 3), held[i].colour),
                     qPrintable(QStringLiteral("picture %1 reads %2").arg(i).arg(rgbText(image.pixel(3, 3)))));
        }
        // Once the readers let go, the ring draws on as before.
        QVERIFY(small->makeCurrent());
        held.clear();
        for (int i = 0; i < 10; ++i) {
            small->beginFrame(0, 0, 1, 1);
            QVERIFY(near(finishAndRead(*small).pixel(1, 1), qRgb(0, 0, 255)));
        }
    }

    // A picture outliving its compositor and let go on the GUI thread, where no context is
    // current, is still freed.
    void pictureLetGoLastOnTheGuiThreadIsFreed()
    {
        std::shared_ptr<const GLPresentedTexture> kept;
        {
            // The inner scope destroys the compositor, and its context with it, while `kept` still
            // holds the picture.
            auto own = makeCompositor(QSize(64, 48));
            QVERIFY(own);
            own->beginFrame(1, 0, 0, 1);
            QVERIFY(own->endFrame());
            kept = own->presentedTexture();
        }
        QVERIFY(!QOpenGLContext::currentContext());
        // The name is noted first, since the object that carries it is gone after the reset.
        const GLuint name = kept->texture;
        QVERIFY(name != 0);
        // Has to be set before the reset: a picture that cannot be freed would be reported as a
        // warning, and this turns that into a failure.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("leaks")));
        kept.reset();
        QVERIFY(!QOpenGLContext::currentContext());
        // The shared compositor's context sees the same set of textures, so it can be asked
        // whether the name still exists after the context that made it is gone.
        QVERIFY(c->makeCurrent());
        QVERIFY(!c->context()->extraFunctions()->glIsTexture(name));
    }

    void presentedTextureReadOnAnotherThread()
    {
        GPUFramePtr grid = c->createFrameFromImage(gridImage());
        c->beginFrame(0, 0, 0, 1);
        c->drawFrame(grid.get());
        QVERIFY(c->endFrame());
        // From here on the frame data holds the presented texture, and the compositor must draw
        // elsewhere until it lets go.
        auto frameData = std::make_unique<GLFrameData>(c->presentedTexture());
        QCOMPARE(frameData->platform(), QStringLiteral("gl"));
        QCOMPARE(frameData->size(), QSize(1920, 1080));
        QVERIFY(frameData->textureId() != 0);

        // Later compositions never touch a texture that a frame still holds.
        for (int i = 0; i < 6; ++i) {
            c->beginFrame(1, 1, 1, 1);
            QVERIFY(c->endFrame());
            QVERIFY(c->presentedTexture()->texture != frameData->textureId());
        }

        // Made here and not in the thread, because Qt wants an offscreen surface created on the
        // GUI thread; the reader just makes its context current on it.
        auto *surface = new QOffscreenSurface;
        surface->setFormat(c->context()->format());
        surface->create();
        QImage seen;
        QString failure;
        // A failed check inside the lambda would merely return from the lambda, so the thread
        // leaves its result in locals, which are checked after it has ended.
        QThread *reader = QThread::create([&] {
            QOpenGLContext ctx;
            ctx.setFormat(surface->format());
            // Sharing must be set before create(); it is what makes the compositor's texture name
            // valid in this context.
            ctx.setShareContext(QOpenGLContext::globalShareContext());
            if (!ctx.create() || !ctx.makeCurrent(surface)) {
                failure = QStringLiteral("reader context");
                return;
            }
            QOpenGLExtraFunctions *f = ctx.extraFunctions();
            // The drawing commands were issued in another context and may still be running.
            // Reading without this wait could return an unfinished picture.
            frameData->waitForGpu();
            GLuint fbo = 0;
            f->glGenFramebuffers(1, &fbo);
            f->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameData->textureId(), 0);
            QImage image(1920, 1080, QImage::Format_ARGB32);
            f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
            // BGRA bytes are the layout of ARGB32 on a little-endian machine. The first row read
            // is the top row of the picture, so nothing is flipped.
            f->glReadPixels(0, 0, 1920, 1080, GL_BGRA, GL_UNSIGNED_BYTE, image.bits());
            f->glDeleteFramebuffers(1, &fbo);
            seen = image;
            frameData.reset(); // the last reference goes on the reader's thread, with a context current
            ctx.doneCurrent();
        });
        reader->start();
        // The thread uses these locals by reference, so it has to be finished before they are read
        // and before the surface goes.
        QVERIFY(reader->wait(30000));
        delete reader;
        delete surface;
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // (240, 135) is (50, 50) of the grid, the middle of its first cell; (1700, 950) is (354,
        // 352), in the last one.
        QVERIFY(near(seen.pixel(240, 135), gridColor(0, 0)));
        QVERIFY(near(seen.pixel(1700, 950), gridColor(3, 3)));
    }

    void cleanupTestCase() { c.reset(); }
};

COMPOSITOR_TEST_MAIN(TestGpuCompositor)
#include "tst_gpu_compositor.moc"
