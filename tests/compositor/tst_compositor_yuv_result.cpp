// A frame that comes out as exactly one opaque YUV picture over the whole frame may be handed out
// as that picture's planes (for a viewer that converts as it draws); any other frame is drawn as
// before, pixel for pixel. On llvmpipe.
#include "CompositorTestSupport.h"

#include <QPainter>
#include <QTemporaryDir>

extern "C" {
#include <libavutil/frame.h>
}

#include <functional>
#include <vector>

namespace {

// The three sizes are all 16:9 and each is half the one before, so a size read back tells how a
// frame came out: a drawn one is 640x360, a picture's own planes are 320x180.
const QSize kCanvas(1280, 720);
const QSize kShown(640, 360);
const QSize kPicture(320, 180);

// A BT.709 planar picture whose samples depend on `seed`.
AVFrame *planarPicture(int seed)
{
    // Luma stays within 16..235 and wraps by 220: at (100, 50) seed 0 gives 16 + 550 % 220 = 126
    // and seed 1 gives 16 + 590 % 220 = 166. The next seed thus changes every sample, which the
    // refill test needs.
    return yuvPicture(
        kPicture, [seed](int x, int y) { return uint8_t(16 + (x * 3 + y * 5 + seed * 40) % 220); },
        [seed](int x, int y) {
            return std::pair<uint8_t, uint8_t>(uint8_t(60 + (x + seed * 30) % 120), uint8_t(200 - (y + seed * 20) % 120));
        });
}

// Planes compare by content and two empty ones are equal, so a caller has to rule out a failed
// read before a match means anything.
struct Planes
{
    std::vector<uint8_t> y;
    std::vector<uint8_t> uv;
    bool operator==(const Planes &o) const { return y == o.y && uv == o.uv; }
};

// Wraps the two textures in a temporary NV12 frame and copies them to memory without row padding.
// On failure both vectors come back empty, not half filled.
Planes readPlanes(GPUCompositorGL &c, GLuint yTexture, GLuint uvTexture, const QSize &size)
{
    GPUFramePtr view = createFrameFromNV12Textures(yTexture, uvTexture, size.width(), size.height(), size.width(),
                                                   size.height());
    Planes p;
    p.y.resize(size_t(size.width()) * size.height());
    // Chroma is byte pairs at half size, rounded up on both axes: 320x180 takes 320 * 90 = 28800
    // bytes, 5x3 would take 6 * 2 = 12. The stride passed below uses the same rounding.
    p.uv.resize(size_t((size.width() + 1) / 2) * 2 * ((size.height() + 1) / 2));
    if (!view || !c.readNv12Planes(view.get(), p.y.data(), size.width(), p.uv.data(), (size.width() + 1) / 2 * 2))
        return {};
    return p;
}

} // namespace

// The tests share one compositor, a decoder-like picture and a striped wallpaper, all made in
// initTestCase. Each frame goes through compose(), which plays a closure of draw calls with YUV
// results allowed or not. The refill test leaves new samples in the shared picture, so comparisons
// read its current planes and do not assume those of seed 0.
class TestCompositorYuvResult : public QObject
{
    Q_OBJECT

    std::unique_ptr<GPUCompositorGL> c;
    QTemporaryDir dir;
    GPUFramePtr picture;
    GPUFramePtr wallpaper;

    // Covers the frame exactly and leaves the other fields at their defaults; each scene that must
    // be drawn starts here and breaks one condition. The parameters borrow the picture, so they
    // must not outlive it.
    LayerDrawParams whole() const
    {
        LayerDrawParams p;
        p.frame = picture.get();
        p.width = 1.0;
        p.height = 1.0;
        p.cornerRectRatio = 16.0f / 9.0f;
        return p;
    }

    GPUFrame *compose(const std::function<void()> &draws, bool yuvAllowed)
    {
        // The permission is set before the frame begins and withdrawn after it ends, so a frame
        // composed outside this helper does not inherit it.
        c->setYuvResultAllowed(yuvAllowed);
        // A half-transparent clear: when the presented frame later says it is opaque, that can
        // only come from the picture covering it, not from the background.
        c->beginFrame(0.1f, 0.2f, 0.3f, 0.5f, kShown);
        draws();
        GPUFrame *frame = c->endFrame();
        c->setYuvResultAllowed(false);
        return frame;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        c = makeCompositor(kCanvas);
        QVERIFY(c);
        AVFrame *av = planarPicture(0);
        QVERIFY(av);
        picture = c->createFrameFromHWFrame(av, av->width, av->height);
        av_frame_free(&av);
        QVERIFY(picture && picture->isNV12);
        wallpaper = stripedPicture(*c, kCanvas, 40);
        QVERIFY(wallpaper);
        QVERIFY(loadRedArrowCursor(*c, dir));
    }

    void onlyAWholeFramePictureStaysYuv_data()
    {
        // The number picks a case of the switch in the test. A row without a case would leave the
        // closure empty, and calling that throws.
        QTest::addColumn<int>("scene");
        QTest::addColumn<bool>("yuv");
        QTest::newRow("the picture alone") << 0 << true;
        QTest::newRow("a wallpaper under it") << 1 << true;
        QTest::newRow("a cursor over it") << 2 << false;
        QTest::newRow("a second layer over it") << 3 << false;
        QTest::newRow("padded") << 4 << false;
        QTest::newRow("zoomed") << 5 << false;
        QTest::newRow("faded") << 6 << false;
        QTest::newRow("cropped") << 7 << false;
        QTest::newRow("a ripple over it") << 8 << false;
    }

    void onlyAWholeFramePictureStaysYuv()
    {
        QFETCH(int, scene);
        QFETCH(bool, yuv);
        std::function<void()> draws;
        switch (scene) {
        case 0: draws = [&] { c->drawLayer(whole()); }; break;
        case 1: draws = [&] { c->drawFrame(wallpaper.get()); c->drawLayer(whole()); }; break;
        case 2:
            draws = [&] {
                c->drawLayer(whole());
                CursorDrawParams cursor;
                cursor.x = 0.4f;
                cursor.y = 0.45f;
                cursor.size = 4.0f;
                c->drawCursor(cursor);
            };
            break;
        case 3:
            draws = [&] {
                c->drawLayer(whole());
                LayerDrawParams small = whole();
                small.x = small.y = 0.6;
                small.width = small.height = 0.3;
                c->drawLayer(small);
            };
            break;
        case 4:
            draws = [&] {
                c->drawFrame(wallpaper.get());
                LayerDrawParams p = whole();
                // From 0.05 to 0.95 of the frame: the wallpaper shows in a margin of 32 px at the
                // sides and 18 px above and below, so the picture's planes alone would lose it.
                p.x = p.y = 0.05;
                p.width = p.height = 0.9;
                c->drawLayer(p);
            };
            break;
        case 5: draws = [&] { LayerDrawParams p = whole(); p.zoomFactor = 1.5f; c->drawLayer(p); }; break;
        case 6: draws = [&] { LayerDrawParams p = whole(); p.opacity = 0.8f; c->drawLayer(p); }; break;
        case 7: draws = [&] { LayerDrawParams p = whole(); p.cropWidth = p.cropHeight = 0.5; c->drawLayer(p); }; break;
        case 8:
            draws = [&] {
                c->drawLayer(whole());
                c->drawClickEffect({0.5f, 0.5f, 0.3f, int32_t(ClickEffectType::Ripple)});
            };
            break;
        }
        // Not allowed: always drawn.
        GPUFrame *drawn = compose(draws, false);
        QVERIFY(drawn && !drawn->isNV12);
        QVERIFY(!c->presentedTexture()->uvTexture);
        QImage expected;
        // Copied to memory before the closure is played a second time, so the reference does not
        // depend on what the next frame does to this one.
        QVERIFY(c->frameToImage(drawn, &expected));
        QCOMPARE(expected.size(), kShown);

        GPUFrame *result = compose(draws, true);
        QVERIFY(result);
        const std::shared_ptr<const GLPresentedTexture> presented = c->presentedTexture();
        QCOMPARE(result->isNV12, yuv);
        QCOMPARE(presented->uvTexture != 0, yuv);
        if (!yuv) {
            // Drawn later, but the same commands: the same pixels.
            QImage image;
            QVERIFY(c->frameToImage(result, &image));
            QCOMPARE(image, expected);
            return;
        }
        // The picture's own planes at its own size, said opaque, with its colour.
        QVERIFY(presented->opaque);
        QCOMPARE(presented->size, kPicture);
        QCOMPARE(presented->yuvMatrix, picture->yuvMatrix);
        QCOMPARE(presented->yuvFullRange, picture->yuvFullRange);
        // The picture is read back through the same path as the result, so the two can be compared
        // byte for byte; the emptiness check keeps two failed reads from passing as equal.
        const Planes source = readPlanes(*c, picture->texture, picture->uvTexture, kPicture);
        QVERIFY(!source.y.empty());
        QVERIFY(readPlanes(*c, presented->texture, presented->uvTexture, kPicture) == source);
    }

    void heldPlanesOutliveTheRefilledPicture()
    {
        const auto draws = [&] { c->drawLayer(whole()); };
        QVERIFY(compose(draws, true));
        const std::shared_ptr<const GLPresentedTexture> first = c->presentedTexture();
        QVERIFY(first->uvTexture);
        const Planes before = readPlanes(*c, first->texture, first->uvTexture, kPicture);

        // The decoder refills its picture in place for the next frame.
        AVFrame *av = planarPicture(1);
        QVERIFY(av);
        QVERIFY(c->updateFrameFromHWFrame(picture.get(), av));
        av_frame_free(&av);
        // Several frames while `first` is still held give the compositor the chance to come round
        // to its textures again.
        for (int i = 0; i < 6; ++i)
            QVERIFY(compose(draws, true));
        const std::shared_ptr<const GLPresentedTexture> later = c->presentedTexture();
        QVERIFY(later->texture != first->texture && later->uvTexture != first->uvTexture);
        QVERIFY(readPlanes(*c, first->texture, first->uvTexture, kPicture) == before);
        const Planes refilled = readPlanes(*c, later->texture, later->uvTexture, kPicture);
        // Guards the test itself: had the refill changed nothing, unchanged old planes would prove
        // nothing.
        QVERIFY(!(refilled == before));
        QVERIFY(refilled == readPlanes(*c, picture->texture, picture->uvTexture, kPicture));

        // A drawn frame after YUV ones takes a slot back as an RGBA picture.
        GPUFrame *drawn = compose(draws, false);
        QImage image;
        QVERIFY(drawn && c->frameToImage(drawn, &image));
        QCOMPARE(image.size(), kShown);
        QVERIFY(!c->presentedTexture()->uvTexture);
    }

    void cleanupTestCase()
    {
        picture.reset();
        wallpaper.reset();
        c.reset();
    }
};

COMPOSITOR_TEST_MAIN(TestCompositorYuvResult)
#include "tst_compositor_yuv_result.moc"
