// The subtitle layout manager and the composer's subtitle renderer on a real compositor.
#include "CompositorTestSupport.h"
#include "composition/SubtitleRenderer.h"
#include "subtitles/SubtitleLayoutManager.h"
#include "subtitles/SubtitleListModel.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Stands in for real text measuring, so that expected boxes do not depend on a font. The pointer
// is captured by value: what it points to must live as long as the function may be called, and it
// holds the width limit of the latest call.
SubtitleLayoutManager::MeasureFunction fixedSize(double w, double h, float *seenMaxWidth = nullptr)
{
    return [=](const QString &, const QString &, float, bool, bool, float maxWidth) {
        if (seenMaxWidth)
            *seenMaxWidth = maxWidth;
        return QSizeF(w, h);
    };
}

// The padding is 10 in either case; the tests without a background rely on it being ignored there.
SubtitleStyle style(bool background)
{
    SubtitleStyle s;
    s.showBackground = background;
    s.backgroundPadding = 10;
    return s;
}

} // namespace

// The layout tests work on the manager alone, mostly with a fixed text size, and compare boxes
// given as fractions of a 1920 x 1080 canvas. The last test goes the whole way from an SRT file
// through list, renderer and compositor to the pixels of a frame.
class TestSubtitleLayout : public QObject
{
    Q_OBJECT

private slots:
    void layout_data()
    {
        QTest::addColumn<bool>("background");
        QTest::addColumn<bool>("centre");
        QTest::addColumn<float>("px");
        QTest::addColumn<float>("py");
        QTest::addColumn<QSizeF>("measured");
        QTest::addColumn<QRectF>("expected");
        QTest::addColumn<float>("maxWidthPx");
        // Padding makes 400 x 60 into 420 x 80. The width is 420 / 1920 = 0.21875 and centring
        // gives x = (1 - 0.21875) / 2 = 0.390625, so the 0.1 is not used. The text itself may take
        // 0.5 * 1920 - 2 * 10 = 940 pixels.
        QTest::newRow("example") << true << true << 0.1f << 0.8f << QSizeF(400, 60)
                                 << QRectF(0.390625, 0.8, 0.21875, 80.0 / 1080) << 940.0f;
        // A measured width above the limit is cut to half the canvas, padding included, which
        // centres at 0.25.
        QTest::newRow("too wide") << true << true << 0.1f << 0.8f << QSizeF(5000, 60)
                                  << QRectF(0.25, 0.8, 0.5, 80.0 / 1080) << 940.0f;
        // The box is 576 x 108 pixels, or 0.3 x 0.1. From (0.9, 0.95) it would end at 1.2 and
        // 1.05, so it is moved back to (0.7, 0.9) with its size kept.
        QTest::newRow("clamped right and bottom") << true << false << 0.9f << 0.95f << QSizeF(556, 88)
                                                  << QRectF(0.7, 0.9, 0.3, 0.1) << 940.0f;
        // Without a background the box is just the text, and the full 0.5 * 1920 = 960 pixels are
        // open to it.
        QTest::newRow("no background, no padding") << false << true << 0.1f << 0.8f << QSizeF(400, 60)
                                                   << QRectF(0.5 - 400.0 / 3840, 0.8, 400.0 / 1920, 60.0 / 1080)
                                                   << 960.0f;
        // The height stays at 2000 / 1080, about 1.85; only the top is held at 0, so the box runs
        // over the lower edge.
        QTest::newRow("taller than the canvas") << false << true << 0.1f << 0.8f << QSizeF(100, 2000)
                                                << QRectF(0.5 - 100.0 / 3840, 0.0, 100.0 / 1920, 2000.0 / 1080)
                                                << 960.0f;
    }

    void layout()
    {
        QFETCH(bool, background);
        QFETCH(bool, centre);
        QFETCH(float, px);
        QFETCH(float, py);
        QFETCH(QSizeF, measured);
        QFETCH(QRectF, expected);
        QFETCH(float, maxWidthPx);
        SubtitleLayoutManager m;
        float seenMaxWidth = 0;
        m.setMeasureFunction(fixedSize(measured.width(), measured.height(), &seenMaxWidth));
        m.setCanvasSize(QSize(1920, 1080));
        m.setStyle(style(background));
        // The last value is the largest box width as a fraction of the canvas.
        m.setPosition({centre, px, py, 0.5f});
        const SubtitleRect r = m.setSubtitleText(QStringLiteral("text"));
        QCOMPARE(seenMaxWidth, maxWidthPx);
        // Values such as 0.1f are not exact, hence the tolerance; 1e-5 of 1920 pixels is about
        // 0.02 pixel.
        QVERIFY(qAbs(r.x - expected.x()) < 1e-5 && qAbs(r.y - expected.y()) < 1e-5);
        QVERIFY(qAbs(r.width - expected.width()) < 1e-5 && qAbs(r.height - expected.height()) < 1e-5);
    }

    void rectangleSignals()
    {
        SubtitleLayoutManager m;
        QSignalSpy rects(&m, &SubtitleLayoutManager::subtitleRectChanged);
        QSignalSpy pixels(&m, &SubtitleLayoutManager::subtitleRectPixelsChanged);
        m.setMeasureFunction(fixedSize(400, 60));
        m.setStyle(style(true));

        m.setSubtitleText(QStringLiteral("early")); // no canvas yet: zero box
        // One signal in total: setting the measure function and the style without a text emitted
        // none.
        QCOMPARE(pixels.size(), 1);
        QCOMPARE(pixels.last().at(0).toRectF(), QRectF(0, 0, 0, 0));

        m.setCanvasSize(QSize(1920, 1080)); // re-lays the current text out
        QCOMPARE(pixels.size(), 2);
        // The default position is centred at 0.8: x = (1920 - 420) / 2 = 750 and y = 0.8 * 1080 =
        // 864.
        QCOMPARE(pixels.last().at(0).toRectF(), QRectF(750, 864, 420, 80));
        QCOMPARE(pixels.last().at(1).toString(), QStringLiteral("early"));
        // Setting the same canvas size and the same text again changes nothing, so the count stays
        // at 2.
        m.setCanvasSize(QSize(1920, 1080));
        m.setSubtitleText(QStringLiteral("early"));
        QCOMPARE(rects.size(), 2);

        // Clearing the text is a change and is signalled once; clearing it again is not.
        m.setSubtitleText(QString());
        QCOMPARE(rects.size(), 3);
        QCOMPARE(pixels.last().at(1).toString(), QString());
        m.setSubtitleText(QString());
        QCOMPARE(rects.size(), 3);
    }

    void fallbackMeasureTruncatesTheFontSize()
    {
        // Neither manager gets a measure function, so both use the built-in one. 47.9 has to
        // measure like 47, not like 48.
        SubtitleLayoutManager a, b;
        SubtitleStyle s = style(false);
        s.fontSize = 47.9f;
        a.setStyle(s);
        s.fontSize = 47.0f;
        b.setStyle(s);
        for (SubtitleLayoutManager *m : {&a, &b})
            m->setCanvasSize(QSize(1920, 1080));
        const QSizeF sa = a.measureText(QStringLiteral("Some words"));
        // Two empty sizes would also be equal, so the width is checked first.
        QVERIFY(sa.width() > 0);
        QCOMPARE(sa, b.measureText(QStringLiteral("Some words")));
    }

    void rendererDrawsTheEntryAtEachTime()
    {
        auto compositor = makeCompositor();
        QVERIFY(compositor);
        QTemporaryDir dir;
        const QString srt = dir.filePath(QStringLiteral("out.srt"));
        QFile file(srt);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Entry 2 has no text, and nothing covers 3000 to 4000 ms. The times further down are
        // picked to fall on these spots.
        file.write("1\r\n00:00:01,000 --> 00:00:02,000\r\nFirst line\r\n\r\n"
                   "2\r\n00:00:02,000 --> 00:00:03,000\r\n\r\n\r\n"
                   "3\r\n00:00:04,000 --> 00:00:05,000\r\nThird\r\n\r\n");
        file.close();
        SubtitleListModel list;
        QVERIFY(list.loadFromFile(srt));

        SubtitleRenderer renderer;
        renderer.setCompositor(compositor.get());
        renderer.attachList(&list);
        SubtitleSettings settings;
        // White on pure blue lets text and box be told apart by colour in the frame that is read
        // back.
        settings.style.textColor = Qt::white;
        settings.style.backgroundColor = QColor(0, 0, 255);
        settings.position.y = 0.85f;
        QVERIFY(renderer.reloadSubtitleConfig(settings, QSize()));
        QVERIFY(renderer.isReady());
        QVERIFY(compositor->isSubtitleInitialized());

        // The built-in font went to a per-user folder and is the one in use.
        const QString font = renderer.config().style.fontPath;
        QVERIFY(QFileInfo(font).fileName() == QStringLiteral("orvane_NotoSans-Bold.ttf"));
        QVERIFY(font.startsWith(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)));
        // Equal sizes show that the font was copied out of the resources in full.
        QCOMPARE(QFileInfo(font).size(), QFile(":/velrecorder_core/src/resources/fonts/NotoSans-Bold.ttf").size());

        // Begins a new frame for every time, so nothing drawn for an earlier time is left in the
        // image.
        auto frameAt = [&](qint64 t) {
            compositor->beginFrame(0, 0, 0, 1);
            renderer.renderSubtitleAt(t);
            return finishAndRead(*compositor);
        };
        const QImage shown = frameAt(1500);
        QCOMPARE(renderer.lastParams().text, QStringLiteral("First line"));
        const SubtitleRect rect = renderer.layoutManager()->currentRect();
        QCOMPARE(renderer.lastParams().y, rect.y);
        const QRect box = boundsOf(shown, qRgb(0, 0, 255), 2);
        // Box edges fall on whole pixels while the layout works in fractions: one pixel is allowed
        // for an edge, two for a width.
        QVERIFY(qAbs(box.top() - rect.y * 1080) <= 1);
        QVERIFY2(qAbs(box.width() - rect.width * 1920) <= 2,
                 qPrintable(QStringLiteral("%1 vs %2").arg(box.width()).arg(rect.width * 1920)));
        // The box alone would satisfy the checks above; this one shows that glyphs were drawn in
        // it.
        QVERIFY(!boundsOf(shown, qRgb(255, 255, 255), 40).isEmpty());

        // At an entry's end, and on an entry with an empty text, nothing is drawn.
        for (qint64 t : {2000, 3000, 3500}) {
            const QImage out = frameAt(t);
            QCOMPARE(boundsOf(out, qRgb(0, 0, 0), 0), out.rect());
        }
        // A start time is inclusive: the third entry shows at exactly 4000 ms.
        QVERIFY(!boundsOf(frameAt(4000), qRgb(0, 0, 255), 2).isEmpty());

        // With subtitles switched off the reload returns false, although compositor and list are
        // still attached.
        settings.enabled = false;
        QVERIFY(!renderer.reloadSubtitleConfig(settings, QSize()));
    }
};

COMPOSITOR_TEST_MAIN(TestSubtitleLayout)
#include "tst_subtitle_layout.moc"
