// Where screens and cameras land on the canvas, and the canvas size rules.
#include "RectCompare.h"
#include "composition/ComposeCanvas.h"
#include "composition/LayerPlacement.h"

#include <QTest>

// Checks the placement and size functions against hand-computed values, one data table per slot.
// Rectangles are fractions of the canvas, or of the camera frame for the crop, so a square in
// pixels has unequal width and height on a 16:9 canvas. They are compared through sameRect, while
// sizes are whole pixels and must match exactly.
class TestLayerPlacement : public QObject
{
    Q_OBJECT

private slots:
    void screenRect_data()
    {
        QTest::addColumn<QSizeF>("source");
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<int>("padding");
        QTest::addColumn<QRectF>("expected"); // null: not placeable

        // Padding 10 leaves 0.9 of the width, 972 px. At 16:9 that is 546.75 px high, 0.50625 of
        // 1080, and (1 - 0.50625) / 2 = 0.246875 centres it.
        QTest::newRow("16:9 on 1:1, padding 10") << QSizeF(1920, 1080) << QSize(1080, 1080) << 10
                                                 << QRectF(0.05, 0.246875, 0.9, 0.50625);
        // Padding is capped at 35, which leaves 0.65 of the width. The height follows as 0.65 *
        // 0.5625 = 0.365625.
        QTest::newRow("padding 50 counts as 35") << QSizeF(1920, 1080) << QSize(1080, 1080) << 50
                                                 << QRectF(0.175, 0.3171875, 0.65, 0.365625);
        // Height is the limit: 1080 * 4 / 3 = 1440 px, 0.75 of the width, with 0.125 left on both
        // sides.
        QTest::newRow("4:3 on 16:9 fills the height") << QSizeF(1024, 768) << QSize(1920, 1080) << 0
                                                      << QRectF(0.125, 0, 0.75, 1);
        QTest::newRow("same aspect fills the canvas") << QSizeF(1280, 720) << QSize(1920, 1080) << 0
                                                      << QRectF(0, 0, 1, 1);
        QTest::newRow("region smaller than a pixel") << QSizeF(0.5, 720) << QSize(1920, 1080) << 0 << QRectF();
        QTest::newRow("canvas without size") << QSizeF(1280, 720) << QSize(0, 0) << 0 << QRectF();
    }
    void screenRect()
    {
        QFETCH(QSizeF, source);
        QFETCH(QSize, canvas);
        QFETCH(int, padding);
        QFETCH(QRectF, expected);
        const std::optional<QRectF> r = LayerPlacement::screenRect(source, canvas, padding);
        // A null QRectF in the table means that no rectangle may be returned at all, not an empty
        // one.
        if (expected.isNull()) {
            QVERIFY(!r);
            return;
        }
        QVERIFY(r);
        QVERIFY2(sameRect(*r, expected), rectText(*r));
    }

    // Position types 0 to 8 number a 3 by 3 grid row by row, so 4 is the centre and 8 the bottom
    // right; 9 is the custom position. The canvas is 1920x1080 in all rows.
    void cameraRect_data()
    {
        QTest::addColumn<QRectF>("geometry");
        QTest::addColumn<int>("posType");
        QTest::addColumn<float>("zoom");
        QTest::addColumn<QRectF>("expected");

        const QRectF box(0.7, 0.7, 0.3, 0.3);
        // The box is 576 by 324 px, so the side is 324 px: 0.16875 of the width and 0.3 of the
        // height. Right alignment gives 1 - 0.16875 = 0.83125.
        QTest::newRow("bottom right, 324 px side") << box << 8 << 1.0f << QRectF(0.83125, 0.7, 0.16875, 0.3);
        // Zoom 2 halves the side and the bottom right corner stays put: 1 - 0.084375 = 0.915625
        // and 1 - 0.15 = 0.85.
        QTest::newRow("bottom right, zoom 2") << box << 8 << 2.0f << QRectF(0.915625, 0.85, 0.084375, 0.15);
        QTest::newRow("top left, zoom 2") << box << 0 << 2.0f << QRectF(0.7, 0.7, 0.084375, 0.15);
        // 0.065625 centres the full square in the box, (0.3 - 0.16875) / 2. 0.0421875 is half the
        // width lost by shrinking.
        QTest::newRow("centre, zoom 2") << box << 4 << 2.0f
                                        << QRectF(0.7 + 0.065625 + 0.0421875, 0.775, 0.084375, 0.15);
        // No 0.065625 here: a custom square starts at the box's own left edge and then shrinks
        // about its centre.
        QTest::newRow("custom shrinks about the centre") << box << 9 << 2.0f
                                                         << QRectF(0.7 + 0.0421875, 0.775, 0.084375, 0.15);
        QTest::newRow("zoom 1 keeps the size") << box << 2 << 1.0f << QRectF(0.83125, 0.7, 0.16875, 0.3);
        // A wide, flat box: the side comes from the height.
        QTest::newRow("flat box, bottom mid") << QRectF(0.0, 0.5, 1.0, 0.2) << 7 << 1.0f
                                              << QRectF(0.44375, 0.5, 0.1125, 0.2);
        // A tall, narrow box: the side comes from the width.
        QTest::newRow("narrow box, left mid") << QRectF(0.1, 0.0, 0.1, 1.0) << 3 << 1.0f
                                              << QRectF(0.1, 0.5 - 0.0888888888889, 0.1, 0.1777777777778);
    }
    void cameraRect()
    {
        QFETCH(QRectF, geometry);
        QFETCH(int, posType);
        QFETCH(float, zoom);
        QFETCH(QRectF, expected);
        // The order matters: the square is first fitted into the box, then shrunk towards the
        // anchor that the same position type names.
        const QRectF square = LayerPlacement::cameraSquare(geometry, posType, QSize(1920, 1080));
        const QRectF r = LayerPlacement::shrinkCameraForZoom(square, posType, zoom);
        QVERIFY2(sameRect(r, expected), rectText(r));
    }

    void cameraCrop_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRectF>("expected");
        // The crop is the centred 720 px square: (1280 - 720) / 2 = 280, and 280 / 1280 = 0.21875.
        QTest::newRow("1280x720") << QSize(1280, 720) << QRectF(0.21875, 0, 0.5625, 1);
        QTest::newRow("portrait 720x1280") << QSize(720, 1280) << QRectF(0, 0.21875, 1, 0.5625);
        // (641 - 480) / 2 is 80 in whole pixels.
        QTest::newRow("odd margin") << QSize(641, 480) << QRectF(80.0 / 641, 0, 480.0 / 641, 1);
        QTest::newRow("square") << QSize(500, 500) << QRectF(0, 0, 1, 1);
    }
    void cameraCrop()
    {
        QFETCH(QSize, frame);
        QFETCH(QRectF, expected);
        const std::optional<QRectF> r = LayerPlacement::cameraCrop(frame);
        QVERIFY(r);
        QVERIFY2(sameRect(*r, expected), rectText(*r));
        // A frame without width has no square to cut out, so no value comes back.
        QVERIFY(!LayerPlacement::cameraCrop(QSize(0, 720)));
    }

    void evenSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("expected");
        // Odd sides go up to the next even number, never down.
        QTest::newRow("odd both") << QSize(1279, 719) << QSize(1280, 720);
        QTest::newRow("even stays") << QSize(1920, 1080) << QSize(1920, 1080);
        QTest::newRow("odd width") << QSize(1081, 1080) << QSize(1082, 1080);
    }
    void evenSize()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, expected);
        QCOMPARE(ComposeCanvas::evenSize(size), expected);
    }

    void lowEndPreviewSize_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("4K") << QSize(3840, 2160) << QSize(1920, 1080);
        // The picture must fit 1920x1080 with its aspect kept, so the smaller factor wins:
        // min(0.75, 0.675) gives 1728x1080.
        QTest::newRow("2560x1600") << QSize(2560, 1600) << QSize(1728, 1080);
        QTest::newRow("1920x1080 is not above the limit") << QSize(1920, 1080) << QSize(1920, 1080);
        // Height limits here: 1080 / 2400 = 0.45, and 1080 * 0.45 = 486.
        QTest::newRow("tall 1080x2400") << QSize(1080, 2400) << QSize(486, 1080);
        QTest::newRow("wide 5760x1080") << QSize(5760, 1080) << QSize(1920, 360);
        // An empty canvas comes back unchanged, with no scale factor derived from it.
        QTest::newRow("no size") << QSize(0, 0) << QSize(0, 0);
    }
    void lowEndPreviewSize()
    {
        QFETCH(QSize, canvas);
        QFETCH(QSize, expected);
        QCOMPARE(ComposeCanvas::lowEndPreviewSize(canvas), expected);
    }
};

QTEST_GUILESS_MAIN(TestLayerPlacement)
#include "tst_layer_placement.moc"
