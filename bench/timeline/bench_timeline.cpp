// Frame times of the timeline on a big project (500 clips, 300 zoom events, 100 camera clips)
// against a small one (5, 3, 1) of the same length, during a scripted 3 s horizontal scroll and
// a 3 s drag of a zoom element, measured between the scene graph's frame swaps. Only the items
// near the view draw, so the big project should cost about what the small one does.
#include "TimelineHarness.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSurfaceFormat>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {
constexpr qint64 kDurationMs = 3600000;
constexpr qint64 kGestureMs = 3000;

double p95(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(qMin<qsizetype>(values.size() - 1, qsizetype(values.size() * 0.95)));
}

QQuickItem *itemAt(QQuickItem *track, int row)
{
    QVariant view;
    QMetaObject::invokeMethod(track, "getItemViewAt", Q_RETURN_ARG(QVariant, view), Q_ARG(QVariant, row));
    return qobject_cast<QQuickItem *>(view.value<QObject *>());
}

// Runs `step` once per presented frame for kGestureMs and returns the frame intervals in ms.
QList<double> perFrame(QQuickView &view, const std::function<void(int)> &step)
{
    QList<double> intervals;
    QElapsedTimer clock;
    QElapsedTimer last;
    int frame = 0;
    bool done = false;
    QMetaObject::Connection c = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        if (done)
            return;
        if (last.isValid())
            intervals.append(last.nsecsElapsed() / 1e6);
        last.restart();
        if (clock.elapsed() >= kGestureMs) {
            done = true;
            return;
        }
        step(frame++);
        view.update();
    }, Qt::QueuedConnection);
    clock.start();
    view.update();
    if (!QTest::qWaitFor([&] { return done; }, int(kGestureMs * 10)))
        qWarning("bench_timeline: the gesture did not finish in time");
    QObject::disconnect(c);
    return intervals;
}

struct Result
{
    double scroll = 0;
    double drag = 0;
};

Result run(int clips, int zooms, int cameras)
{
    TimelineHarness h;
    h.fill(kDurationMs, clips, zooms, cameras);
    if (!h.load(QStringLiteral(VELREC_QML_DIR), 1600, 218) || !QTest::qWaitForWindowExposed(h.view.get()))
        qFatal("timeline did not load");
    QQuickItem *flick = h.view->rootObject()->findChild<QQuickItem *>("trackFlickable");
    QQuickItem *zoomTrack = h.view->rootObject()->findChild<QQuickItem *>("zoomTrack");
    // Let the opening glide end before measuring.
    QTest::qWait(400);

    Result result;
    const qreal maxX = flick->property("contentWidth").toReal() - flick->width();
    result.scroll = p95(perFrame(*h.view, [&](int frame) {
        flick->setProperty("contentX", std::fmod(frame * 37.0, maxX));
    }));

    QQuickItem *item = itemAt(zoomTrack, 0);
    flick->setProperty("contentX", qMax<qreal>(0, item->x() - 200));
    QTest::qWait(300);
    const QPoint start = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mousePress(h.view.get(), Qt::LeftButton, {}, start);
    result.drag = p95(perFrame(*h.view, [&](int frame) {
        const int dx = (frame % 40 < 20 ? frame % 20 : 20 - frame % 20) * 4;
        QTest::mouseMove(h.view.get(), start + QPoint(dx, 0));
    }));
    QTest::mouseRelease(h.view.get(), Qt::LeftButton, {}, start);
    return result;
}
} // namespace

int main(int argc, char **argv)
{
    // Frames as fast as they can be made, not paced by the display.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    QGuiApplication app(argc, argv);
    UndoManager::instance()->setUndoLimit(0);

    const Result small = run(5, 3, 1);
    const Result big = run(500, 300, 100);
    std::printf("small (5 clips, 3 zoom, 1 camera): p95 scroll %.2f ms, p95 zoom drag %.2f ms\n", small.scroll, small.drag);
    std::printf("big (500 clips, 300 zoom, 100 camera): p95 scroll %.2f ms, p95 zoom drag %.2f ms\n", big.scroll, big.drag);
    std::printf("scroll ratio %.2f, drag ratio %.2f\n", big.scroll / small.scroll, big.drag / small.drag);
    std::printf("ratio %.2f (big/small p95 frame time)\n",
                std::max(big.scroll, big.drag) / std::max(small.scroll, small.drag));
    return 0;
}
