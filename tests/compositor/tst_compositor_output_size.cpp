// A frame begun with fewer pixels than the canvas is the canvas's picture scaled down: the preview
// composes playback at the size it is shown. On llvmpipe.
#include "CompositorTestSupport.h"
#include "ImageDifference.h"

#include <QPainter>
#include <QTemporaryDir>

extern "C" {
#include <libavutil/frame.h>
}

#include <functional>

namespace {

const QSize kCanvas(1920, 1080);
// A third of the canvas on both axes, so the aspect ratio is the same and one shown pixel stands
// for 3x3 canvas pixels.
const QSize kShown(640, 360);

// A decoder-like BT.709 picture: soft gradients with a few sharp blocks.
GPUFramePtr decodedPicture(GPUCompositorGL &c)
{
    // Blocks of 60x45 alternate between a luma rising from 40 to 199 across the picture and one
    // falling from 200 to 111 down it. The chroma plane is 240x135, so Cb and Cr stay between 60
    // and 200, inside the limited range.
    AVFrame *av = yuvPicture(
        QSize(480, 270), [](int x, int y) { return uint8_t(((x / 60 + y / 45) % 2) ? 40 + x / 3 : 200 - y / 3); },
        [](int x, int y) { return std::pair<uint8_t, uint8_t>(uint8_t(60 + x / 2), uint8_t(200 - y)); });
    if (!av)
        return nullptr;
    GPUFramePtr frame = c.createFrameFromHWFrame(av, 480, 270);
    // The picture is freed here whether or not a frame was made. The returned frame is used long
    // after, so it must not depend on `av`.
    av_frame_free(&av);
    return frame;
}

} // namespace

// Each scene is a function of draw calls that compose() can run again at another size. The main
// test draws it on the full canvas and at kShown, scales the first down with Qt and compares the
// two. The compositor and its pictures are made once in initTestCase() and shared by all rows.
class TestCompositorOutputSize : public QObject
{
    Q_OBJECT

    std::unique_ptr<GPUCompositorGL> c;
    QTemporaryDir dir;
    GPUFramePtr picture;
    GPUFramePtr stripes;

    // An empty `outputSize` means the canvas size. `draws` runs between beginning and ending the
    // frame, so it may only issue draw calls.
    QImage compose(const std::function<void()> &draws, const QColor &clear, const QSize &outputSize)
    {
        c->beginFrame(clear.redF(), clear.greenF(), clear.blueF(), clear.alphaF(), outputSize);
        draws();
        return finishAndRead(*c);
    }

    LayerDrawParams padded() const
    {
        LayerDrawParams p;
        p.frame = picture.get();
        p.x = 0.08;
        p.y = 0.1;
        p.width = 0.84;
        p.height = 0.8;
        // The ratio is taken in canvas pixels: 1612.8 / 864 = 1.87. The fractions alone would give
        // 0.84 / 0.8 = 1.05 and ignore the shape of the canvas.
        p.cornerRectRatio = float(0.84 * 1920 / (0.8 * 1080));
        return p;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        c = makeCompositor(kCanvas);
        QVERIFY(c);
        picture = decodedPicture(*c);
        // Makes sure the layer goes through the YUV path like decoded video, not the path for RGB
        // images.
        QVERIFY(picture && picture->isNV12);
        // Stripes of 30 px become exactly 10 px at a third of the size, so their edges fall on
        // pixel borders.
        stripes = stripedPicture(*c, kCanvas, 60);
        QVERIFY(stripes);
        QVERIFY(loadRedArrowCursor(*c, dir));
    }

    void smallerFrameIsTheCanvasScaledDown_data()
    {
        QTest::addColumn<int>("scene");
        // The number selects the case in the switch below, so rows and cases must be changed
        // together.
        QTest::newRow("padded, rounded layer with its shadow") << 0;
        QTest::newRow("zoomed and blurred layer") << 1;
        QTest::newRow("turned, faded layer over a picture") << 2;
        QTest::newRow("large cursor and a click circle") << 3;
        QTest::newRow("ripple over a picture") << 4;
    }

    void smallerFrameIsTheCanvasScaledDown()
    {
        QFETCH(int, scene);
        QColor clear(30, 60, 90);
        // The function runs after the switch has ended, and three times in all, so each scene
        // builds its parameters inside its own lambda.
        std::function<void()> draws;
        switch (scene) {
        case 0:
            draws = [&] {
                LayerDrawParams p = padded();
                p.cornerRadius = 0.15;
                p.shadowEnabled = true;
                p.shadowBlur = 0.04f;
                p.shadowOffsetX = 0.01f;
                p.shadowOffsetY = 0.015f;
                p.shadowOpacity = 0.7f;
                c->drawLayer(p);
            };
            break;
        case 1:
            draws = [&] {
                LayerDrawParams p = padded();
                p.zoomFactor = 1.8f;
                p.zoomCenterX = 0.35;
                p.zoomCenterY = 0.6;
                p.blurAmount = 0.3f;
                c->drawLayer(p);
            };
            break;
        case 2:
            // The stripes fill the canvas first, so the layer at opacity 0.75 has a picture to
            // blend with.
            draws = [&] {
                c->drawFrame(stripes.get());
                LayerDrawParams p = padded();
                p.rotation = 12.0f;
                p.opacity = 0.75f;
                c->drawLayer(p);
            };
            break;
        case 3:
            draws = [&] {
                c->drawLayer(padded());
                // By the rule size x 20 x scale x 1.2, the cursor is 6 x 20 x 1.5 x 1.2 = 216
                // canvas pixels high. The small frame must show it at 72.
                c->setCursorScale(1.5f);
                CursorDrawParams cursor;
                cursor.x = 0.4f;
                cursor.y = 0.45f;
                cursor.size = 6.0f;
                c->drawCursor(cursor);
                c->drawClickEffect({0.7f, 0.3f, 0.4f, int32_t(ClickEffectType::Circle)});
            };
            break;
        case 4:
            clear = Qt::black;
            draws = [&] {
                c->drawFrame(stripes.get());
                c->drawClickEffect({0.5f, 0.5f, 0.3f, int32_t(ClickEffectType::Ripple)});
            };
            break;
        }
        const QImage canvas = compose(draws, clear, QSize());
        QCOMPARE(canvas.size(), kCanvas);
        const QImage shown = compose(draws, clear, kShown);
        QCOMPARE(shown.size(), kShown);
        QCOMPARE(c->presentedTexture()->size, kShown);
        const QImage expected = canvas.scaled(kShown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const VelRecTest::ImageDifference d = VelRecTest::imageDifference(shown, expected, 48);
        // Only edges may differ: the small frame samples them once, the scaled canvas averages.
        QVERIFY2(d.mean < 2.0 && d.farShare < 0.005,
                 qPrintable(QStringLiteral("mean %1, %2 % far off").arg(d.mean).arg(d.farShare * 100)));
        // The next frame without an output size has the canvas's pixels again.
        QCOMPARE(compose(draws, clear, QSize()).size(), kCanvas);
    }

    void outputSizeBeyondTheCanvasDrawsTheCanvas_data()
    {
        QTest::addColumn<QSize>("outputSize");
        // One side beyond the canvas is enough to fall back to the canvas size: here the height of
        // 720 would fit, in the next row the width of 1280.
        QTest::newRow("wider") << QSize(2560, 720);
        QTest::newRow("taller") << QSize(1280, 1440);
        QTest::newRow("larger") << QSize(3840, 2160);
    }

    void outputSizeBeyondTheCanvasDrawsTheCanvas()
    {
        QFETCH(QSize, outputSize);
        const QImage out = compose([&] { c->drawLayer(padded()); }, Qt::black, outputSize);
        QCOMPARE(out.size(), kCanvas);
    }

    void cleanupTestCase()
    {
        // The frames go before the compositor that made them.
        picture.reset();
        stripes.reset();
        c.reset();
    }

};

COMPOSITOR_TEST_MAIN(TestCompositorOutputSize)
#include "tst_compositor_output_size.moc"
