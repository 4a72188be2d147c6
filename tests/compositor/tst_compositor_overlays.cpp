// Cursor images, click effects and subtitle text on the compositor, on llvmpipe.
#include "CompositorTestSupport.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

namespace {

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
// The same grey that grey() clears to, so a pixel unlike it was drawn on.
const QRgb kGrey = qRgb(100, 100, 100);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kWhite = qRgb(255, 255, 255);

} // namespace

// The tests share one 1920x1080 compositor, and the pixel positions below are worked out from that
// size. A test begins a frame, draws, reads it back with finishAndRead() and finds what was drawn
// by its colour, mostly as a bounding box from boundsOf(). Cursor style and scale stay set on the
// compositor between tests, so each test loads or sets what it relies on.
class TestCompositorOverlays : public QObject
{
    Q_OBJECT

    std::unique_ptr<GPUCompositorGL> c;
    QTemporaryDir dir;
    QString arrow;
    QString pointer;

    QString writeImage(const QString &name, const QSize &size, const QColor &color)
    {
        const QString path = dir.filePath(name);
        solidImage(size, color).save(path);
        return path;
    }

    // Only the arrow is required. Without a pointer picture, and for the types never given one
    // here, the arrow is drawn instead.
    CursorImagePaths style(const QString &id, bool withPointer)
    {
        CursorImagePaths paths;
        paths.styleId = id;
        paths.arrowPath = arrow;
        if (withPointer)
            paths.pointerPath = pointer;
        return paths;
    }

    // Only begins the frame. The returned image is null, and the picture comes from
    // finishAndRead() after the drawing.
    QImage grey() { c->beginFrame(100 / 255.f, 100 / 255.f, 100 / 255.f, 1); return QImage(); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        c = makeCompositor();
        QVERIFY(c);
        // Arrow and pointer have the same 2:3 shape and differ in colour, so the colour tells
        // which picture was drawn.
        arrow = writeImage(QStringLiteral("arrow.png"), QSize(24, 36), Qt::red);
        pointer = writeImage(QStringLiteral("pointer.png"), QSize(24, 36), Qt::green);
    }

    void cursorLoading()
    {
        CursorImagePaths none;
        // The expected warning must be announced before the call, and the test fails if it never
        // comes.
        QTest::ignoreMessage(QtWarningMsg, "[GL] 光标路径无效，需设置 arrowPath");
        QVERIFY(!c->loadCursors(none));
        QVERIFY(!c->isCursorLoaded());
        CursorImagePaths broken = style(QStringLiteral("001"), false);
        broken.helpPath = dir.filePath(QStringLiteral("missing.png"));
        // Pictures other than the arrow are read when first drawn: a missing one is reported
        // then, once, and the arrow stands in for it from then on.
        QVERIFY(c->loadCursors(broken));
        QVERIFY(c->isCursorLoaded());
        CursorDrawParams p;
        p.x = 0.5f;
        p.y = 0.5f;
        p.size = 1.0f;
        p.cursorType = CursorImageType::Help;
        // A pattern, because the folder of the missing file is a temporary one with a new name on
        // each run.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[GL\\] 无法加载光标:.*missing.png")));
        // The first draw meets the missing file, the second uses the fallback already chosen. Red
        // in both means the arrow was drawn.
        for (int draw = 0; draw < 2; ++draw) {
            grey();
            c->drawCursor(p);
            QVERIFY(!boundsOf(finishAndRead(*c), kRed, 20).isEmpty());
        }
    }

    void cursorSizeAndHotSpot_data()
    {
        QTest::addColumn<QString>("styleId");
        QTest::addColumn<bool>("withPointer");
        QTest::addColumn<int>("type");
        QTest::addColumn<QPointF>("hotSpot");
        QTest::addColumn<QRgb>("color");
        QTest::newRow("arrow") << "000" << true << int(CursorImageType::Arrow) << QPointF(0, 0) << kRed;
        // The hot spot is a fraction of the drawn image and depends on the style as well as the
        // type. Here the image starts at 960 - 24 x 0.428 = 949.7 and 540 - 36 x 0.09 = 536.8. The
        // same pointer in style 001 starts at the cursor position itself.
        QTest::newRow("pointer 000") << "000" << true << int(CursorImageType::Pointer) << QPointF(0.428, 0.09) << kGreen;
        QTest::newRow("pointer 001") << "001" << true << int(CursorImageType::Pointer) << QPointF(0, 0) << kGreen;
        QTest::newRow("help falls back") << "001" << true << int(CursorImageType::Help) << QPointF(0, 0) << kRed;
        // The picture falls back to the arrow but the hot spot stays that of the text type: the
        // image begins 18 px above the cursor, at 522.
        QTest::newRow("text falls back") << "001" << false << int(CursorImageType::Text) << QPointF(0, 0.5) << kRed;
        QTest::newRow("cross") << "001" << false << int(CursorImageType::Cross) << QPointF(0.5, 0.5) << kRed;
        QTest::newRow("no") << "001" << false << int(CursorImageType::No) << QPointF(0.5, 0.5) << kRed;
        QTest::newRow("wait") << "001" << false << int(CursorImageType::Wait) << QPointF(0, 0) << kRed;
    }

    void cursorSizeAndHotSpot()
    {
        QFETCH(QString, styleId);
        QFETCH(bool, withPointer);
        QFETCH(int, type);
        QFETCH(QPointF, hotSpot);
        QFETCH(QRgb, color);
        QVERIFY(c->loadCursors(style(styleId, withPointer)));
        c->setCursorScale(1.5f);
        grey();
        CursorDrawParams p;
        p.x = 0.5f;
        p.y = 0.5f;
        p.size = 1.0f;
        p.cursorType = CursorImageType(type);
        c->drawCursor(p);
        const QRect box = boundsOf(finishAndRead(*c), color, 20);
        // size 1 x 20 x scale 1.5 x 1.2 = 36 px high, 24 px wide for a 2:3 image, whatever the canvas.
        QVERIFY2(qAbs(box.height() - 36) <= 1 && qAbs(box.width() - 24) <= 1,
                 qPrintable(QStringLiteral("%1x%2").arg(box.width()).arg(box.height())));
        // The cursor position 0.5, 0.5 is pixel 960, 540. The image is shifted left and up by its
        // hot spot, so that the hot spot lies on that pixel.
        const QPointF expected(960 - 24 * hotSpot.x(), 540 - 36 * hotSpot.y());
        QVERIFY2(qAbs(box.left() - expected.x()) <= 1 && qAbs(box.top() - expected.y()) <= 1,
                 qPrintable(QStringLiteral("at %1,%2").arg(box.left()).arg(box.top())));
    }

    void invisibleCursorDrawsNothing()
    {
        QVERIFY(c->loadCursors(style(QStringLiteral("000"), true)));
        grey();
        CursorDrawParams p;
        p.x = 0.5f;
        p.y = 0.5f;
        p.visible = false;
        c->drawCursor(p);
        QVERIFY(boundsOf(finishAndRead(*c), kRed).isEmpty());
    }

    void clickCircle_data()
    {
        QTest::addColumn<float>("progress");
        QTest::addColumn<bool>("visible");
        // Both ends of the progress draw nothing, and so do values outside 0 to 1. They are not
        // clamped to a visible circle.
        QTest::newRow("start") << 0.0f << false;
        QTest::newRow("middle") << 0.4f << true;
        QTest::newRow("end") << 1.0f << false;
        QTest::newRow("before") << -0.01f << false;
        QTest::newRow("after") << 1.01f << false;
    }

    void clickCircle()
    {
        QFETCH(float, progress);
        QFETCH(bool, visible);
        grey();
        c->drawClickEffect({0.5f, 0.5f, progress, int32_t(ClickEffectType::Circle)});
        const QImage out = finishAndRead(*c);
        int changed = 0;
        // Searches 140 px to each side of the click point, more than the effect's half side of
        // 0.14 x 1080 / 2 = 75.6 px.
        for (int y = 400; y < 680; ++y)
            for (int x = 820; x < 1100; ++x)
                changed += !near(out.pixel(x, y), kGrey, 1);
        QCOMPARE(changed > 0, visible);
        if (visible) {
            // The circle darkens the click point and stays inside its 0.14-of-height square.
            QVERIFY(qGray(out.pixel(960, 540)) < 90);
            // 80 px from the centre is just outside that half side of 75.6, so the grey must be
            // untouched.
            QVERIFY(near(out.pixel(960 + 80, 540), kGrey, 1));
        }
    }

    void rippleIsIdentityAtTheEnd()
    {
        QImage pattern(1920, 1080, QImage::Format_ARGB32);
        pattern.fill(Qt::white);
        QPainter painter(&pattern);
        // Stripes 20 px wide make a sideways shift visible, which a plain picture would hide.
        for (int x = 0; x < 1920; x += 40)
            painter.fillRect(x, 0, 20, 1080, QColor(x % 256, 80, 200));
        painter.end();
        GPUFramePtr frame = c->createFrameFromImage(pattern);

        auto compose = [&](float progress) {
            c->beginFrame(0, 0, 0, 1);
            // The picture has the size of the canvas, so without a ripple each output pixel can be
            // compared with the same pixel of the pattern.
            c->drawFrame(frame.get());
            c->drawClickEffect({0.5f, 0.5f, progress, int32_t(ClickEffectType::Ripple)});
            return finishAndRead(*c);
        };
        const QImage end = compose(1.0f);
        int differing = 0;
        // Checks a sample to save time. The step of 3 shares no factor with the stripe pitch of
        // 40, so across the width it meets every position within a stripe.
        for (int y = 0; y < 1080; y += 7)
            for (int x = 0; x < 1920; x += 3)
                differing += !near(end.pixel(x, y), pattern.pixel(x, y), 1);
        QCOMPARE(differing, 0);

        const QImage middle = compose(0.3f);
        int bent = 0;
        for (int y = 0; y < 1080; y += 3)
            for (int x = 0; x < 1920; x += 3)
                bent += !near(middle.pixel(x, y), pattern.pixel(x, y), 1);
        QVERIFY(bent > 0);
        // Far beyond the wave front (0.09 of the height + 3 ring widths) nothing moves.
        for (int x : {0, 100, 1800})
            QVERIFY(near(middle.pixel(x, 50), pattern.pixel(x, 50), 1));
    }

    void subtitleBeforeInitIsIgnored()
    {
        GPUCompositorGL fresh;
        QTest::ignoreMessage(QtWarningMsg, "[GL] 需先初始化合成器再初始化字幕");
        QVERIFY(!fresh.initSubtitle(QString()));
        // The result is a default QSizeF, which Qt treats as invalid, and not a size of zero.
        QCOMPARE(fresh.measureSubtitleTextSize(QStringLiteral("x"), QStringLiteral("Noto Sans"), 48, true, false, 500),
                 QSizeF());
    }

    void subtitleBoxCoversItsRows()
    {
        QVERIFY(c->initSubtitle(QString()));
        QVERIFY(c->isSubtitleInitialized());
        // The position is left at its defaults, which the checks below pin down: full width and
        // the lowest 162 rows, 15 % of 1080.
        SubtitleDrawParams p;
        p.text = QStringLiteral("Hello");
        p.showBackground = true;
        p.backgroundColor = {0, 0, 1, 1};
        p.backgroundCornerRadius = 0;
        c->beginFrame(0, 0, 0, 1);
        c->renderSubtitle(p);
        const QImage out = finishAndRead(*c);
        const QRect box = boundsOf(out, kBlue, 2);
        QCOMPARE(box.top(), 918);
        // QRect::bottom() is the last row inside the box, so 1079 is the lowest row of the canvas.
        QCOMPARE(box.bottom(), 1079);
        QCOMPARE(box.left(), 0);
        QCOMPARE(box.right(), 1919);
        QVERIFY(near(out.pixel(5, 917), qRgb(0, 0, 0)));
    }

    void subtitleTextInsideThePaddedBoxWithOutline()
    {
        QVERIFY(c->initSubtitle(QString()));
        SubtitleDrawParams p;
        p.text = QStringLiteral("Subtitle line");
        p.x = 0.3f;
        p.y = 0.7f;
        p.width = 0.4f;
        p.height = 0.2f;
        p.fontSize = 48;
        p.showBackground = true;
        // The background is on but fully transparent, so the padding can be tested while white
        // text and red outline are the only colours on black.
        p.backgroundColor = {0, 0, 0, 0};
        p.backgroundPadding = 20;
        p.outlineColor = {1, 0, 0, 1};
        p.outlineWidth = 2;
        c->beginFrame(0, 0, 0, 1);
        c->renderSubtitle(p);
        const QImage out = finishAndRead(*c);
        const QRect text = boundsOf(out, kWhite, 30);
        const QRect outline = boundsOf(out, kRed, 30);
        QVERIFY(!text.isEmpty());
        QVERIFY(!outline.isEmpty());
        // The box is 0.3 x 1920 = 576 and 0.7 x 1080 = 756, sized 768x216. Taking 20 px of padding
        // off each side leaves 728x176 at 596, 776.
        const QRect padded(576 + 20, 756 + 20, 768 - 40, 216 - 40);
        QVERIFY2(padded.contains(text), qPrintable(QStringLiteral("text at %1,%2 %3x%4").arg(text.x()).arg(text.y())
                                                       .arg(text.width()).arg(text.height())));
        // The outline surrounds the glyphs by its width.
        QVERIFY(outline.contains(text));
        // Asks for one pixel of the two, since blended edge pixels can fall outside the colour
        // tolerance.
        QVERIFY(outline.left() <= text.left() - 1 && outline.right() >= text.right() + 1);
        // Centred (alignment 1): equal space on both sides within a few pixels.
        QVERIFY(qAbs((text.left() - padded.left()) - (padded.right() - text.right())) <= 4);
    }

    void subtitleWrapsAtTheBoxWidth()
    {
        QVERIFY(c->initSubtitle(QString()));
        const QString text = QStringLiteral("a long subtitle line that cannot fit into four hundred pixels");
        // A limit of 5000 px keeps the text on one line and gives the height of a single line to
        // compare with.
        const QSizeF oneLine = c->measureSubtitleTextSize(text, QStringLiteral("Noto Sans"), 40, true, false, 5000);
        const QSizeF wrapped = c->measureSubtitleTextSize(text, QStringLiteral("Noto Sans"), 40, true, false, 400);
        QVERIFY(oneLine.width() > 400);
        QVERIFY(wrapped.width() <= 400);
        // With evenly spaced lines, 2.5 times the height of one means at least three lines.
        QVERIFY(wrapped.height() >= 2.5 * oneLine.height());

        SubtitleDrawParams p;
        p.text = text;
        p.fontSize = 40;
        p.bold = true;
        // Without an outline, the white area is the glyphs alone.
        p.outlineWidth = 0;
        p.x = 0.4f;
        p.y = 0.1f;
        // The box is given in fractions of the canvas, so the measured pixels are divided by its
        // size. A box exactly as wide as the measured text must wrap it in the same way.
        p.width = float(wrapped.width() / 1920.0);
        p.height = float(wrapped.height() / 1080.0);
        c->beginFrame(0, 0, 0, 1);
        c->renderSubtitle(p);
        const QImage drawnImage = finishAndRead(*c);
        const QRect drawn = boundsOf(drawnImage, kWhite, 60);
        QVERIFY(drawn.width() <= wrapped.width() + 2);
        // Looser than the 2.5 above, because the glyphs do not fill the full height of the first
        // and last line.
        QVERIFY(drawn.height() >= 2 * oneLine.height());
        // What is measured is what is drawn.
        QVERIFY2(qAbs(drawn.left() - 768) <= 4, qPrintable(QString::number(drawn.left())));
    }

    void emptySubtitleChangesNothing()
    {
        QVERIFY(c->initSubtitle(QString()));
        c->beginFrame(0.2f, 0.3f, 0.4f, 1);
        SubtitleDrawParams p;
        p.text.clear();
        // Even with the background on, an empty text must draw no box.
        p.showBackground = true;
        c->renderSubtitle(p);
        const QImage out = finishAndRead(*c);
        // A box in another colour across the default rows 918 to 1079 would end the matching area
        // at row 917, and it would no longer equal the image.
        QCOMPARE(boundsOf(out, out.pixel(0, 0), 0), out.rect());
    }

    void resizeDropsSubtitles()
    {
        // Uses its own compositor, so the shared one keeps its size and its subtitles.
        auto small = makeCompositor(QSize(640, 360));
        QVERIFY(small->initSubtitle(QString()));
        QVERIFY(small->resize(QSize(1280, 720)));
        // Callers have to call initSubtitle() again after a resize before they draw subtitles.
        QVERIFY(!small->isSubtitleInitialized());
    }

    void cleanupTestCase() { c.reset(); }
};

COMPOSITOR_TEST_MAIN(TestCompositorOverlays)
#include "tst_compositor_overlays.moc"
