// The automatic zoom of one screen: zoom-in, follow with dead zone, zoom-out, and their edges.
#include "composition/ZoomAnimationState.h"

#include <QTest>

#include <cmath>

// Columns and QFETCH in the data table look types up by meta type, so the list of spans needs one.
// The macro has to stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(QList<ZoomSpan>)

namespace {

// Fields not set here keep their defaults. An `end` of -1 makes an open event, one that holds its
// zoom and has no zoom-out.
ZoomSpan span(int64_t start, int64_t end, double zooms)
{
    ZoomSpan s;
    s.startMs = start;
    s.endMs = end;
    s.zooms = zooms;
    return s;
}

} // namespace

// Times are passed in by hand, so no test waits for a clock, and each test builds its own state
// because results depend on earlier calls. Most tests go through evaluate(), which picks the event
// covering t and runs zoom-in, follow or zoom-out. The dead zone and rate tests call
// followCursor() directly to see the follow alone. Positions are fractions of the texture, (0.5,
// 0.5) being its middle.
class TestZoomAnimation : public QObject
{
    Q_OBJECT

private slots:
    // One evaluation on a fresh state.
    void evaluateOnce_data()
    {
        QTest::addColumn<QList<ZoomSpan>>("events");
        QTest::addColumn<QPointF>("cursor");
        QTest::addColumn<qint64>("t");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("centre");

        const QPointF mid(0.5, 0.5);
        QTest::newRow("no event covers t") << QList<ZoomSpan>{span(1000, 2000, 2)} << QPointF(0.2, 0.3)
                                           << qint64(500) << 1.0 << mid;
        // No time has passed, so the zoom is still 1. The window then covers the whole texture and
        // 0.5 is the one centre that fits, wherever the cursor is.
        QTest::newRow("event start itself") << QList<ZoomSpan>{span(1000, 2000, 2)} << QPointF(0.1, 0.1)
                                            << qint64(1000) << 1.0 << mid;
        // p = 0.5: e = 0.875, zoom = 1 + 0.875
        QTest::newRow("zoom-in midpoint") << QList<ZoomSpan>{span(0, 5000, 2)} << mid << qint64(330) << 1.875
                                          << mid;
        QTest::newRow("open event never zooms out") << QList<ZoomSpan>{span(0, -1, 2)} << mid << qint64(100000)
                                                    << 2.0 << mid;
        // The zoom-out lasts 660 ms, so 1000 + 660 = 1660 is its last instant. This row and the
        // next check that both sides of that border give the whole frame.
        QTest::newRow("exactly end + 660") << QList<ZoomSpan>{span(0, 1000, 2)} << QPointF(0.1, 0.9)
                                           << qint64(1660) << 1.0 << mid;
        QTest::newRow("after end + 660") << QList<ZoomSpan>{span(0, 1000, 2)} << QPointF(0.1, 0.9)
                                         << qint64(1661) << 1.0 << mid;
        // A factor below 1 counts as 1. Without that limit the midpoint would give 1 - 0.5 x 0.875
        // = 0.5625, a window larger than the texture.
        QTest::newRow("zooms below 1 while zooming in") << QList<ZoomSpan>{span(0, 5000, 0.5)}
                                                        << QPointF(0.95, 0.05) << qint64(330) << 1.0 << mid;
        QTest::newRow("zooms below 1 while holding") << QList<ZoomSpan>{span(0, 5000, 0.5)}
                                                     << QPointF(0.95, 0.05) << qint64(2000) << 1.0 << mid;
        // t = 2000 lies between -5 and 5000, yet the event is skipped: a negative start disables
        // it.
        QTest::newRow("negative start never matches") << QList<ZoomSpan>{span(-5, 5000, 2)} << mid
                                                      << qint64(2000) << 1.0 << mid;
        // Both events cover 5800 and the second starts earlier, so list order decides, not start
        // time. 800 ms after its start the first event has reached its full 3.
        QTest::newRow("first matching event wins") << QList<ZoomSpan>{span(5000, 6000, 3), span(0, 10000, 2)}
                                                   << mid << qint64(5800) << 3.0 << mid;
        // The zoom-out from a centred view at its midpoint: q = 0.5, e = 0.5.
        QTest::newRow("zoom-out midpoint") << QList<ZoomSpan>{span(0, 1000, 3)} << QPointF(0.7, 0.2)
                                           << qint64(1330) << 2.0 << mid;
    }
    void evaluateOnce()
    {
        QFETCH(QList<ZoomSpan>, events);
        QFETCH(QPointF, cursor);
        QFETCH(qint64, t);
        QFETCH(double, zoom);
        QFETCH(QPointF, centre);

        ZoomAnimationState state;
        const ZoomFrame f = state.evaluate(t, events, cursor, cursor);
        QVERIFY2(std::abs(f.zoomFactor - zoom) < 1e-4, qPrintable(QString::number(f.zoomFactor)));
        QVERIFY2(std::abs(f.zoomCenterX - centre.x()) < 1e-4 && std::abs(f.zoomCenterY - centre.y()) < 1e-4,
                 qPrintable(QStringLiteral("%1,%2").arg(f.zoomCenterX).arg(f.zoomCenterY)));
        // evaluate() also keeps the frame it returns in lastFrame.
        QCOMPARE(state.lastFrame.zoomFactor, f.zoomFactor);
    }

    void noEventLeavesFollowStateAlone()
    {
        ZoomAnimationState state;
        // These three values differ from what reset() leaves, so any write by evaluate() would
        // show. t = 5000 is well past 1000 + 660, where no event applies.
        state.currentCenter = QPointF(0.3, 0.4);
        state.lastTimeMs = 77;
        state.moving = true;
        state.evaluate(5000, {span(0, 1000, 2)}, QPointF(0.9, 0.9), QPointF(0.9, 0.9));
        QCOMPARE(state.currentCenter, QPointF(0.3, 0.4));
        QCOMPARE(state.lastTimeMs, qint64(77));
        QVERIFY(state.moving);
    }

    // Zoom-in towards a cursor in the corner: the visible window never leaves the texture and
    // ends centred on (1/4, 1/4).
    void cornerCursorKeepsWindowOnTexture()
    {
        ZoomAnimationState state;
        const QList<ZoomSpan> events{span(0, 5000, 2)};
        ZoomFrame f;
        for (int64_t t = 0; t < 660; t += 10) {
            f = state.evaluate(t, events, QPointF(0, 0), QPointF(0, 0));
            // Half the visible width in texture units: 0.25 at zoom 2. The centre must stay at
            // least this far from each edge.
            const double half = 0.5 / f.zoomFactor;
            QVERIFY2(f.zoomCenterX - half >= -1e-5 && f.zoomCenterY - half >= -1e-5, qPrintable(QString::number(t)));
        }
        // The loop stops at 650, so this adds the last millisecond of the zoom-in, where the zoom
        // is almost exactly 2.
        f = state.evaluate(659, events, QPointF(0, 0), QPointF(0, 0));
        QVERIFY(std::abs(f.zoomCenterX - 0.25) < 1e-3 && std::abs(f.zoomCenterY - 0.25) < 1e-3);
        QVERIFY(f.blurAmount < 0.01f);
    }

    // An event shorter than the zoom-in finishes the zoom-in first, then zooms out part-way.
    void shortEventZoomsOutPartWay()
    {
        ZoomAnimationState state;
        const QList<ZoomSpan> events{span(0, 300, 2)};
        const QPointF mid(0.5, 0.5);
        // The event ended at 300, but the zoom-in still runs its full 660 ms from the start.
        const ZoomFrame in = state.evaluate(659, events, mid, mid);
        QVERIFY(in.zoomFactor > 1.99f);
        // u = 360 of 660: q = 0.545, e = 0.587, zoom = 2 - e
        const ZoomFrame out = state.evaluate(660, events, mid, mid);
        // The zoom-out is timed from the event's end, not from the end of the zoom-in. At 660 its
        // first 360 ms have already gone by, so the zoom drops from nearly 2 to 1.413 within one
        // millisecond.
        QVERIFY2(std::abs(out.zoomFactor - 1.413f) < 0.01f, qPrintable(QString::number(out.zoomFactor)));
        QVERIFY(state.zoomOutStarted);
        QCOMPARE(state.evaluate(960, events, mid, mid).zoomFactor, 1.0f);
    }

    // The zoom-out starts where the follow left the view and returns to the whole frame.
    void zoomOutStartsFromFollowedCentre()
    {
        ZoomAnimationState state;
        const QList<ZoomSpan> events{span(0, 3000, 2)};
        const QPointF corner(0.95, 0.95);
        // The follow moves a little per call, so it takes many frames to reach the corner. The
        // last one is at 2992.
        for (int64_t t = 0; t < 3000; t += 16)
            state.evaluate(t, events, corner, corner);
        // The cursor is at 0.95, but at zoom 2 the centre can go no further than 1 - 0.25 = 0.75.
        QVERIFY(state.currentCenter.x() > 0.74 && state.currentCenter.y() > 0.74);
        const ZoomFrame first = state.evaluate(3000, events, corner, corner);
        QCOMPARE(first.zoomFactor, 2.0f);
        QVERIFY(std::abs(first.zoomCenterX - state.zoomOutStartCenter.x()) < 1e-5);
        ZoomFrame f;
        // The cursor now jumps to the opposite corner. The window must still fit the texture, and
        // the anchor checked below must stay where the cursor was when the zoom-out began.
        for (int64_t t = 3016; t < 3660; t += 16) {
            f = state.evaluate(t, events, QPointF(0.1, 0.1), QPointF(0.1, 0.1));
            const double half = 0.5 / f.zoomFactor;
            QVERIFY(f.zoomCenterX + half <= 1.0 + 1e-5 && f.zoomCenterX - half >= -1e-5);
        }
        QVERIFY(f.zoomFactor < 1.01f);
        QCOMPARE(state.zoomOutAnchor, corner);
    }

    // At rest, the inner 80 % of the window moves nothing; once the cursor leaves, the view
    // travels to the new target even when the cursor comes back.
    void deadZone()
    {
        ZoomAnimationState state;
        int64_t t = 0;
        // At zoom 2 the window spans 0.25 to 0.75, and its inner 80 % spans 0.3 to 0.7. The points
        // lie just inside that on different sides.
        for (const QPointF &p : {QPointF(0.31, 0.5), QPointF(0.69, 0.31), QPointF(0.5, 0.69)}) {
            const ZoomFrame f = state.followCursor(2.0f, p, t += 16);
            QCOMPARE(QPointF(f.zoomCenterX, f.zoomCenterY), QPointF(0.5, 0.5));
            QCOMPARE(f.motionBlurAmount, 0.0f);
        }
        ZoomFrame f = state.followCursor(2.0f, QPointF(0.9, 0.5), t += 16);
        QVERIFY(f.zoomCenterX > 0.5 && f.motionBlurAmount > 0.0f);
        QVERIFY(std::abs(f.motionBlurDirX - 1.0) < 1e-6);
        // 0.6 is back inside the first dead zone. The view must still end at 0.75, the limit for
        // the cursor at 0.9, and then clear `moving`.
        for (int i = 0; i < 200; ++i)
            f = state.followCursor(2.0f, QPointF(0.6, 0.5), t += 16);
        QVERIFY2(std::abs(f.zoomCenterX - 0.75) < 1e-3, qPrintable(QString::number(f.zoomCenterX)));
        QVERIFY(!state.moving);
    }

    // 1 - 1/e of the way every 103 ms at speed 2 (Focused), every 206 ms at speed 1 (Smooth).
    void followRate_data()
    {
        QTest::addColumn<float>("speed");
        QTest::addColumn<QList<int>>("steps");
        // The steps add up to 103 ms, and 206 ms in the next row, so k is 1/e in both. Uneven
        // steps show that elapsed time counts, not the number of frames.
        QTest::newRow("focused") << 2.0f << QList<int>{50, 53};
        QTest::newRow("smooth") << 1.0f << QList<int>{70, 70, 66};
        QTest::newRow("speed clamped to 10") << 50.0f << QList<int>{20, 1};
    }
    void followRate()
    {
        QFETCH(float, speed);
        QFETCH(QList<int>, steps);
        ZoomAnimationState state;
        state.followSpeed = speed;
        int64_t t = 0;
        int64_t elapsed = 0;
        for (int dt : steps) {
            state.followCursor(2.0f, QPointF(0.95, 0.5), t += dt);
            elapsed += dt;
        }
        // The distance left shrinks by this factor, from 0.5 towards the limit 0.75. With k = 1/e
        // the centre is at 0.75 - 0.25 x 0.368 = 0.658.
        const double k = std::exp(-(3.0 / 618.0) * std::clamp(double(speed), 0.1, 10.0) * elapsed);
        const double expected = 0.75 - 0.25 * k;
        QVERIFY2(std::abs(state.currentCenter.x() - expected) < 1e-4,
                 qPrintable(QStringLiteral("%1 vs %2").arg(state.currentCenter.x()).arg(expected)));
    }

    void longGapCountsAsOneFrame()
    {
        ZoomAnimationState a;
        ZoomAnimationState b;
        // Both states start at time 0, so the gaps are 500 ms and 16 ms. Equal centres mean a long
        // pause does not make the view jump.
        a.followCursor(2.0f, QPointF(0.95, 0.5), 500);
        b.followCursor(2.0f, QPointF(0.95, 0.5), 16);
        QCOMPARE(a.currentCenter, b.currentCenter);
        QVERIFY(a.currentCenter.x() > 0.5);
    }

    void resetKeepsConstants()
    {
        ZoomAnimationState state;
        state.followSpeed = 2.0f;
        state.evaluate(100, {span(0, 1000, 2)}, QPointF(0.1, 0.1), QPointF(0.1, 0.1));
        // Set by hand, since at 100 ms the event is still zooming in and evaluate() has no
        // zoom-out to start.
        state.zoomOutStarted = true;
        state.reset();
        QCOMPARE(state.followSpeed, 2.0f);
        QCOMPARE(state.currentCenter, QPointF(0.5, 0.5));
        QCOMPARE(state.lastTimeMs, qint64(0));
        QVERIFY(!state.zoomOutStarted);
        QCOMPARE(state.lastFrame.zoomFactor, 1.0f);
    }
};

QTEST_GUILESS_MAIN(TestZoomAnimation)
#include "tst_zoom_animation.moc"
