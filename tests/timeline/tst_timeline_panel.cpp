// The timeline panel with its ruler, play head and tracks, driven by the mouse as a user would:
// the time axis, paging, the ruler's ticks, the track items' gestures and limits, hover and
// click seeking, undoable Ctrl+wheel zoom; screenshots at three zoom levels in both palettes.
#include "TimelineHarness.h"
#include "timeline/TimelineEditor.h"

#include <QQmlComponent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace {
using Ranges = QList<QPair<qint64, qint64>>;

// Flattens the model into start and end pairs in row order, so comparing two results checks times,
// row count and order together; other fields such as speed or zoom factor are not compared.
Ranges rows(const ClipListModel &model)
{
    Ranges result;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QVariantMap row = model.get(i);
        result.append({ row.value("startTime").toLongLong(), row.value("endTime").toLongLong() });
    }
    return result;
}

// The search is recursive over QObject children and gives null when no object has this name and
// type, so callers check the result where an item may be absent.
QQuickItem *child(QQuickItem *root, const char *name)
{
    return root->findChild<QQuickItem *>(QString::fromLatin1(name));
}

// A property that does not exist reads as an invalid variant and therefore as 0, so a misspelled
// name shows up as a wrong number, not as an error.
qreal num(QObject *o, const char *name) { return o->property(name).toReal(); }

// Asks the track's QML function for the item of a model row. Untyped QML functions take and return
// QVariant, hence the wrapping; if the call fails or holds no object, the cast gives null.
QQuickItem *trackItem(QQuickItem *track, int row)
{
    QVariant view;
    QMetaObject::invokeMethod(track, "getItemViewAt", Q_RETURN_ARG(QVariant, view), Q_ARG(QVariant, row));
    return qobject_cast<QQuickItem *>(view.value<QObject *>());
}

// A point on an item, in window coordinates.
QPoint at(QQuickItem *item, qreal x, qreal y = -1)
{
    // A negative y stands for the item's vertical middle. The result is rounded to whole pixels,
    // which at 100 px per second makes one pixel worth 10 ms.
    return item->mapToScene(QPointF(x, y < 0 ? item->height() / 2 : y)).toPoint();
}

qreal toPixel(QQuickItem *panel, qreal ms)
{
    return ms / 1000 * panel->property("pixelsPerSecond").toReal();
}

// Whether every track item has finished gliding to the place its times give it.
bool itemsSettled(QQuickItem *panel)
{
    for (const char *name : { "videoTrack", "zoomTrack", "cameraTrack" }) {
        QQuickItem *track = child(panel, name);
        for (int i = 0; i < track->property("itemCount").toInt(); ++i) {
            QQuickItem *item = trackItem(track, i);
            const qreal x = toPixel(panel, item->property("previewStartTime").toReal());
            const qreal right = toPixel(panel, item->property("previewEndTime").toReal());
            // An item is drawn one pixel narrower than its span. At 100 px per second, 1000 to
            // 3000 ms must end at x 100 and width 199; a span under one pixel counts as width 0.
            // Half a pixel of tolerance absorbs the tail of the animation.
            if (qAbs(item->x() - x) > 0.5 || qAbs(item->width() - qMax(0.0, right - x - 1)) > 0.5)
                return false;
        }
    }
    return true;
}

// Items of a name anywhere under `root` in the item tree.
QList<QQuickItem *> findItems(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    // Walks the visual parent tree, not the QObject tree that child() searches, because the two
    // can differ for items created from QML delegates. The root itself is not tested, and a match
    // is listed before its own descendants.
    for (QQuickItem *item : root->childItems()) {
        if (item->objectName() == name)
            found.append(item);
        found.append(findItems(item, name));
    }
    return found;
}
} // namespace

// Qt Test calls the private slots in order, and each one with a _data partner once for every row
// of that table. Each test builds its own harness, so models and window start fresh; UndoManager
// is a single instance for the whole process and has to be reset separately.
class TestTimelinePanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each test function and each data row. Without it, undo entries left by one test
    // would upset the exact counts checked in another, and undo() could reach into a project that
    // is gone.
    void init() { UndoManager::instance()->clear(); }
    void initialZoom_data();
    void initialZoom();
    void zoomKeepsThePlayHeadAndPlaybackPages();
    void rulerTicks_data();
    void rulerTicks();
    void tickItemsOnlyForVisibleMinutes();
    void dragDocksAndUndoes();
    void trimStopsAtTheMinimum();
    void clickSelectsWithoutMoving();
    void cutThresholds_data();
    void cutThresholds();
    void narrowItemsHideHandlesAndLabels();
    void hoverLeftOfTheTracksNeverSeeks();
    void playHeadDragSeeks();
    void addButtonOnlyInWideGaps();
    void deleteKeyRemovesTheFocusedItem();
    void ctrlWheelZoomIsUndoable();
    void speedChangeFromThePanelMovesZoomEvents();
    void debugModeReportsStoredOverlaps();
    void screenshots();

private:
    // A harness with one clip over `duration`, the panel at 100 px per second unless told.
    std::unique_ptr<TimelineHarness> open(qint64 duration, const Ranges &zooms, double speed = 1.0, qreal pps = 100);
    // Presses on `item` at x, moves by dx in steps, releases.
    void drag(TimelineHarness &h, QQuickItem *item, qreal x, qreal dx);
};

void TestTimelinePanel::initTestCase()
{
    // Application fonts belong to the process, so loading this one once before the first test
    // serves all the windows opened later.
    QFontDatabase::addApplicationFont(QStringLiteral(VELREC_ICONFONT));
}

// Fills the models, loads the panel, waits for the window, sets the scale and waits for the items
// to come to rest, in that order. Null means that one of these steps failed, so a caller must
// check the result before using it.
std::unique_ptr<TimelineHarness> TestTimelinePanel::open(qint64 duration, const Ranges &zooms, double speed, qreal pps)
{
    auto h = std::make_unique<TimelineHarness>();
    h->fill(duration, 0, 0, 0);
    h->project.clips.insert(0, { { "elementId", "video_0" }, { "startTime", 0 }, { "endTime", duration }, { "speed", speed } });
    for (int i = 0; i < zooms.size(); ++i)
        h->project.zooms.insert(i, { { "elementId", QStringLiteral("zoom_%1").arg(i) }, { "startTime", zooms[i].first },
                                     { "endTime", zooms[i].second }, { "zooms", 2.0 } });
    // The models get their rows before the QML loads, so the zoom level the panel picks for itself
    // already reflects the video's duration.
    if (!h->load(QStringLiteral(VELREC_QML_DIR)))
        return nullptr;
    if (!QTest::qWaitForWindowExposed(h->view.get()))
        return nullptr;
    // With pps 0 the panel keeps the zoom it chose on its own, which is what the tests of initial
    // zoom and paging need.
    if (pps > 0) {
        QQuickItem *flick = child(h->panel, "trackFlickable");
        // The scale is set through the time that fits in the view: a view 900 px wide at 100 px
        // per second has to show 9000 ms.
        h->panel->setProperty("visibleDuration", flick->width() / pps * 1000);
    }
    // Items glide to their places after a change of scale. A click point worked out before they
    // arrive would miss its target.
    if (!QTest::qWaitFor([&] { return itemsSettled(h->panel); }))
        return nullptr;
    return h;
}

void TestTimelinePanel::drag(TimelineHarness &h, QQuickItem *item, qreal x, qreal dx)
{
    // Taken once in window coordinates, because the item moves along during the drag and a point
    // mapped from it again would run away from the pointer.
    const QPoint start = at(item, x);
    QTest::mousePress(h.view.get(), Qt::LeftButton, {}, start);
    // Moves of about 5 px, and never fewer than 8 of them, so that even a short drag arrives as a
    // series: 900 px becomes 180 moves, 20 px still 8.
    const int steps = qMax(8, int(qAbs(dx) / 5));
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(h.view.get(), start + QPoint(int(dx * i / steps), 0));
    QTest::mouseRelease(h.view.get(), Qt::LeftButton, {}, start + QPoint(int(dx), 0));
    // Lets the release animation end, so the next gesture starts from resting items. By default a
    // failing check here is recorded and leaves only this helper, not the test that called it.
    QTRY_VERIFY(itemsSettled(h.panel));
}

void TestTimelinePanel::initialZoom_data()
{
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qreal>("level");
    QTest::addColumn<qreal>("visible");
    QTest::addColumn<qreal>("visibleAtLevel0");
    QTest::newRow("2 s") << qint64(2000) << 0.0 << 2000.0 << 2000.0;
    QTest::newRow("20 s") << qint64(20000) << 0.0 << 20100.0 << 20100.0;
    // The levels fit a logarithmic scale from the longest view down to 2 s. Starting at 30 s, 120
    // s gives 100 * ln(120 / 30) / ln(120 / 2) = 33.86. The visible times carry 100 ms on top, as
    // in 30100.
    QTest::newRow("120 s") << qint64(120000) << 33.86 << 30100.0 << 120100.0;
    // The widest view is capped at ten minutes, not the full hour, so the level is 100 * ln(600 /
    // 30) / ln(600 / 2) = 52.52.
    QTest::newRow("one hour") << qint64(3600000) << 52.52 << 30100.0 << 600100.0;
}

void TestTimelinePanel::initialZoom()
{
    QFETCH(qint64, duration);
    QFETCH(qreal, level);
    QFETCH(qreal, visible);
    QFETCH(qreal, visibleAtLevel0);
    auto h = open(duration, {}, 1.0, 0);
    QVERIFY(h);
    // Rounded to two decimals, the precision of the table.
    QCOMPARE(qRound(num(h->panel, "zoomLevel") * 100) / 100.0, level);
    QCOMPARE(qRound(num(h->panel, "visibleDuration")), qRound(visible));
    QCOMPARE(h->panel->property("previewTotalDuration").toLongLong(), duration);
    h->panel->setProperty("zoomLevel", 0);
    QCOMPARE(qRound(num(h->panel, "visibleDuration")), qRound(visibleAtLevel0));
    // Up to 2 s every level shows exactly 2 s.
    h->panel->setProperty("zoomLevel", 100);
    QCOMPARE(qRound(num(h->panel, "visibleDuration")), duration <= 2000 ? 2000 : 2100);
}

void TestTimelinePanel::zoomKeepsThePlayHeadAndPlaybackPages()
{
    auto h = open(120000, {}, 1.0, 0);
    QVERIFY(h);
    QQuickItem *flick = child(h->panel, "trackFlickable");
    QQuickItem *playHead = child(h->panel, "playHead");
    h->panel->setProperty("currentPosition", 20000);
    // The view now starts at 15 s, which puts the play head at 20 s well inside it, with room for
    // the offset to move either way.
    flick->setProperty("contentX", h->panel->property("pixelsPerSecond").toReal() * 15);
    const qreal before = playHead->x();
    h->panel->setProperty("zoomLevel", 70);
    // The play head keeps its place in the window while the scale changes, so the zoom must have
    // shifted the scroll offset to match.
    QCOMPARE(qRound(playHead->x()), qRound(before));
    // Zooming out to the whole video: the offset stays inside its bounds.
    h->panel->setProperty("zoomLevel", 0);
    QCOMPARE(num(flick, "contentX"), 0.0);

    h->panel->setProperty("zoomLevel", 60);
    const qreal pps = num(h->panel, "pixelsPerSecond");
    flick->setProperty("contentX", 0);
    const qreal width = flick->width();
    // Playback reaching 5 px before the right edge turns one page.
    h->panel->setProperty("currentPosition", int((width - 4) / pps * 1000));
    QCOMPARE(num(flick, "contentX"), width);
    // Not beyond the content's end.
    flick->setProperty("contentX", num(flick, "contentWidth") - 1.5 * width);
    // From 1.5 views before the end, a whole page would leave the offset half a view too far, so
    // the turn is cut short at the last valid offset.
    h->panel->setProperty("currentPosition", int((num(flick, "contentX") + width - 4) / pps * 1000));
    QCOMPARE(num(flick, "contentX"), num(flick, "contentWidth") - width);
    // A seek left of the view puts the play head at the left edge; a negative one is ignored.
    h->panel->setProperty("currentPosition", 1000);
    // 1000 ms lies exactly one second's width into the content, so the offset equals the pixels
    // per second.
    QCOMPARE(num(flick, "contentX"), pps);
    // Has to be registered before the message appears. It also makes the test fail if the warning
    // never comes, so the rejection must be reported and not just happen.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("currentPosition = -5"));
    h->panel->setProperty("currentPosition", -5);
    QCOMPARE(num(flick, "contentX"), pps);
}

void TestTimelinePanel::rulerTicks_data()
{
    QTest::addColumn<qreal>("pixelsPerSecond");
    QTest::addColumn<qreal>("secondsPerTick");
    QTest::newRow("280 px/s") << 280.0 << 0.5;
    QTest::newRow("110 px/s") << 110.0 << 1.0;
    // The interval is not proportional to the scale: 110 px per second still gives a tick each
    // second, while 100 already falls back to 2.5 s.
    QTest::newRow("100 px/s") << 100.0 << 2.5;
    QTest::newRow("18 px/s") << 18.0 << 5.0;
    QTest::newRow("7 px/s") << 7.0 << 10.0;
    QTest::newRow("1 px/s") << 1.0 << 30.0;
    QTest::newRow("0.5 px/s") << 0.5 << 60.0;
}

void TestTimelinePanel::rulerTicks()
{
    QFETCH(qreal, pixelsPerSecond);
    QFETCH(qreal, secondsPerTick);
    auto h = open(150000, {}, 1.0, 0);
    QVERIFY(h);
    QQuickItem *ruler = child(h->panel, "timeScaleTrack");
    QVariant result;
    // The function expects pixels per minute, so 100 px per second is passed as 6000.
    QMetaObject::invokeMethod(ruler, "calcSecondsPerTick", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, pixelsPerSecond * 60));
    QCOMPARE(result.toReal(), secondsPerTick);
    // 150 s is two and a half minutes, and the started minute counts as a whole one.
    QCOMPARE(ruler->property("minuteCount").toInt(), 3);
    // The ruler's formatTime takes seconds and does not roll over into hours: 6000 s reads 100:00.
    const QList<QPair<qreal, QString>> labels { { 65, "01:05" }, { 6000, "100:00" }, { 5, "00:05" } };
    for (const auto &label : labels) {
        QMetaObject::invokeMethod(ruler, "formatTime", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, label.first));
        QCOMPARE(result.toString(), label.second);
    }
    // The panel's function of the same name takes milliseconds: 3725000 ms is 3725 s, or 62 * 60 +
    // 5.
    QMetaObject::invokeMethod(h->panel, "formatTime", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, 3725000));
    QCOMPARE(result.toString(), QStringLiteral("62:05"));
    // Part seconds are dropped, not rounded, so 9500 ms shows as 9 s.
    QMetaObject::invokeMethod(h->panel, "formatTime", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, 9500));
    QCOMPARE(result.toString(), QStringLiteral("00:09"));
}

void TestTimelinePanel::tickItemsOnlyForVisibleMinutes()
{
    auto h = open(30 * 60000, {}, 1.0, 0);
    QVERIFY(h);
    QQuickItem *flick = child(h->panel, "trackFlickable");
    h->panel->setProperty("visibleDuration", 60000);
    const qreal minute = num(h->panel, "pixelsPerSecond") * 60;
    // With one minute across the view, this offset shows exactly the minute that starts at 10:00.
    flick->setProperty("contentX", 10 * minute);
    QSet<int> minutes;
    for (QQuickItem *tick : findItems(h->panel, "timeScaleTick"))
        minutes.insert(int(tick->property("seconds").toReal()) / 60);
    // The minute in view plus two on either side have tick items; the other minutes of the half
    // hour have none, which keeps the item count independent of the video's length.
    QCOMPARE(minutes, (QSet<int> { 8, 9, 10, 11, 12 }));
    // Past the edited end ticks are hidden.
    auto shorter = open(150000, {}, 1.0, 0);
    QVERIFY(shorter);
    for (QQuickItem *tick : findItems(shorter->panel, "timeScaleTick"))
        QCOMPARE(tick->isVisible(), tick->property("seconds").toReal() <= 150);
}

void TestTimelinePanel::dragDocksAndUndoes()
{
    auto h = open(60000, { { 1000, 3000 }, { 5000, 6000 } });
    QVERIFY(h);
    QQuickItem *zoomTrack = child(h->panel, "zoomTrack");
    QQuickItem *first = trackItem(zoomTrack, 0);
    QVERIFY(first);
    // Fast over the right neighbour: docked with its end at the neighbour's start.
    drag(*h, first, first->width() / 2, 900);
    // 900 px is 9 s and would carry the event to 10000, beyond its neighbour. It docks instead at
    // 5000 - 2000 = 3000 and keeps its length.
    QCOMPARE(rows(h->project.zooms), (Ranges { { 3000, 5000 }, { 5000, 6000 } }));
    // A single undo brings back the start of the drag, so the many mouse moves must end up as one
    // undo entry.
    QVERIFY(UndoManager::instance()->undo());
    QCOMPARE(rows(h->project.zooms), (Ranges { { 1000, 3000 }, { 5000, 6000 } }));
    // The undone item glides back, and the next drag reads its grab point from where the item is
    // now.
    QTRY_VERIFY(itemsSettled(h->panel));
    // To the left it stops at timeline 0.
    drag(*h, first, first->width() / 2, -400);
    // 4 s to the left of 1000 would be negative, so the start stops at 0 and the length of 2000
    // stays.
    QCOMPARE(rows(h->project.zooms), (Ranges { { 0, 2000 }, { 5000, 6000 } }));
    // The video never drags.
    QQuickItem *clip = trackItem(child(h->panel, "videoTrack"), 0);
    drag(*h, clip, 500, 300);
    QCOMPARE(h->project.clips.get(0).value("startTime").toLongLong(), 0);
    QCOMPARE(h->project.clips.get(0).value("endTime").toLongLong(), 60000);
}

void TestTimelinePanel::trimStopsAtTheMinimum()
{
    auto h = open(60000, { { 1000, 3000 } });
    QVERIFY(h);
    QQuickItem *item = trackItem(child(h->panel, "zoomTrack"), 0);
    QQuickItem *handle = child(item, "rightHandle");
    QVERIFY(handle->isVisible());
    // Pulls the right edge 4 s back, far past the item's own start, so only the minimum length can
    // stop it.
    drag(*h, handle, 6, -400);
    const Ranges after = rows(h->project.zooms);
    QCOMPARE(after.first().first, 1000);
    // A range and not one value, because the edge follows whole pixels of 10 ms and may come to
    // rest slightly above 200 ms.
    QVERIFY2(after.first().second - 1000 >= 200 && after.first().second - 1000 < 250,
             qPrintable(QString::number(after.first().second)));
    QVERIFY(UndoManager::instance()->undo());
    QCOMPARE(rows(h->project.zooms), (Ranges { { 1000, 3000 } }));
}

void TestTimelinePanel::clickSelectsWithoutMoving()
{
    auto h = open(60000, { { 1000, 3000 } });
    QVERIFY(h);
    // The signature must match the QML signal, whose var parameter arrives as QVariant; otherwise
    // the spy records nothing.
    QSignalSpy clicked(h->panel, SIGNAL(trackItemClicked(QString, QVariant, bool)));
    QQuickItem *item = trackItem(child(h->panel, "zoomTrack"), 0);
    QTest::mouseClick(h->view.get(), Qt::LeftButton, {}, at(item, 100));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toString(), QStringLiteral("zoom"));
    QCOMPARE(rows(h->project.zooms), (Ranges { { 1000, 3000 } }));
    // A press and release without movement must not leave an empty undo entry behind.
    QCOMPARE(UndoManager::instance()->count(), 0);
    QCOMPARE(h->panel->property("checkedElementId").toString(), QStringLiteral("zoom_0"));
    // The last video clip is offered without delete.
    QTest::mouseClick(h->view.get(), Qt::LeftButton, {}, at(trackItem(child(h->panel, "videoTrack"), 0), 300));
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(clicked.at(1).at(0).toString(), QStringLiteral("video"));
    // The third argument tells whether the item may be deleted. It is false here for the only clip
    // and true in the speed test, where a cut has made two.
    QCOMPARE(clicked.at(1).at(2).toBool(), false);
}

void TestTimelinePanel::cutThresholds_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("offsetMs");
    QTest::addColumn<bool>("cuts");
    QTest::newRow("speed 1, 150 ms in") << 1.0 << 150 << false;
    QTest::newRow("speed 1, 250 ms in") << 1.0 << 250 << true;
    // The same 150 ms that is too short at speed 1 cuts at speed 2, since it covers 300 ms of the
    // recording. By the same count, the last 50 ms of the next row cover only 100 and do not cut.
    QTest::newRow("speed 2, 150 ms in") << 2.0 << 150 << true;
    QTest::newRow("speed 2, 50 ms before the end") << 2.0 << -50 << false;
}

void TestTimelinePanel::cutThresholds()
{
    QFETCH(double, speed);
    QFETCH(int, offsetMs);
    QFETCH(bool, cuts);
    auto h = open(20000, {}, speed);
    QVERIFY(h);
    h->panel->setProperty("editMode", "cut");
    QQuickItem *clip = trackItem(child(h->panel, "videoTrack"), 0);
    const qreal pps = num(h->panel, "pixelsPerSecond");
    // A negative offset counts back from the clip's true end, which lies one pixel beyond its
    // drawn width: -50 ms at 100 px per second is 5 px before that end.
    const qreal x = offsetMs >= 0 ? offsetMs * pps / 1000 : clip->width() + 1 + offsetMs * pps / 1000;
    QTest::mouseClick(h->view.get(), Qt::LeftButton, {}, at(clip, x + 0.5));
    QCOMPARE(h->project.clips.rowCount(), cuts ? 2 : 1);
    if (cuts) {
        QVERIFY(UndoManager::instance()->undo());
        QCOMPARE(h->project.clips.rowCount(), 1);
        QCOMPARE(h->project.clips.get(0).value("endTime").toLongLong(), 20000);
    }
}

void TestTimelinePanel::narrowItemsHideHandlesAndLabels()
{
    // At 100 px/s: 100 ms is 10 px (no handles), 400 ms is 40 px (no label).
    auto h = open(60000, { { 1000, 1100 }, { 2000, 2400 }, { 4000, 6000 } });
    QVERIFY(h);
    QQuickItem *track = child(h->panel, "zoomTrack");
    QVERIFY(!child(trackItem(track, 0), "leftHandle")->isVisible());
    QVERIFY(child(trackItem(track, 1), "leftHandle")->isVisible());
    QQuickItem *narrowContent = child(trackItem(track, 1), "trackItemContent");
    // Content that was never created and content that is merely hidden both count as showing no
    // label.
    QVERIFY(!narrowContent || !narrowContent->isVisible());
    QQuickItem *label = child(trackItem(track, 2), "trackItemLabel");
    QVERIFY(label && label->isVisible());
    QCOMPARE(label->property("text").toString(), QStringLiteral("Zoom 2.0X"));
    QCOMPARE(child(trackItem(child(h->panel, "videoTrack"), 0), "trackItemLabel")->property("text").toString(),
             QStringLiteral("1m00s 1.0X"));
}

void TestTimelinePanel::hoverLeftOfTheTracksNeverSeeks()
{
    auto h = open(60000, {});
    QVERIFY(h);
    QTest::mouseMove(h->view.get(), QPoint(4, 30));
    QTRY_VERIFY(h->panel->property("previewPosition").toInt() < 0);
    QVERIFY(child(h->panel, "previewCursor")->isVisible());
    QVERIFY(!h->facade.peeks.isEmpty());
    // The peek list keeps what the panel asked the player to preview, so the last entry shows the
    // clamped value while previewPosition itself stays negative.
    QCOMPARE(h->facade.peeks.last(), 0); // the negative time is clamped before peeking
    QTest::mouseClick(h->view.get(), Qt::LeftButton, {}, QPoint(4, 30));
    QVERIFY(h->facade.seeks.isEmpty());
    // On the ruler over the tracks a click seeks to the time under the pointer.
    QTest::mouseMove(h->view.get(), QPoint(210, 30));
    QTest::mouseClick(h->view.get(), Qt::LeftButton, {}, QPoint(210, 30));
    // x 210 giving 2000 ms at 100 px per second means that time 0 sits at x 10, so the earlier
    // point at x 4 lies 6 px before the start.
    QCOMPARE(h->facade.seeks, (QList<qlonglong> { 2000 }));
}

void TestTimelinePanel::playHeadDragSeeks()
{
    auto h = open(60000, {});
    QVERIFY(h);
    h->panel->setProperty("currentPosition", 1000);
    QQuickItem *playHead = child(h->panel, "playHead");
    QSignalSpy moved(playHead, SIGNAL(dragPositionChanged(qreal)));
    const QPoint head = playHead->mapToScene(QPointF(6, 8)).toPoint();
    QTest::mousePress(h->view.get(), Qt::LeftButton, {}, head);
    // Within the platform's drag distance nothing happens yet.
    QTest::mouseMove(h->view.get(), head + QPoint(1, 0));
    QCOMPARE(moved.count(), 0);
    for (int step = 1; step <= 20; ++step)
        QTest::mouseMove(h->view.get(), head + QPoint(step * 10, 0));
    QTest::mouseRelease(h->view.get(), Qt::LeftButton, {}, head + QPoint(200, 0));
    // The grabbed point stays under the pointer: 200 px at 100 px per second is 2 s.
    QVERIFY(qAbs(h->panel->property("currentPosition").toInt() - 3000) <= 20);
    QVERIFY(!h->facade.seeks.isEmpty());
    // The seek sent last must match the position shown, or the player would stay behind the play
    // head after release.
    QCOMPARE(h->facade.seeks.last(), h->panel->property("currentPosition").toLongLong());
    // Never past the edited end.
    h->facade.seeks.clear();
    // Mapped afresh because the first drag has moved the play head.
    const QPoint again = playHead->mapToScene(QPointF(6, 8)).toPoint();
    QTest::mousePress(h->view.get(), Qt::LeftButton, {}, again);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(h->view.get(), again - QPoint(step * 60, 0));
    QTest::mouseRelease(h->view.get(), Qt::LeftButton, {}, again - QPoint(600, 0));
    // 600 px to the left is 6 s, more than the roughly 3 s before the play head, so both the
    // position and the last seek stop at 0.
    QCOMPARE(h->panel->property("currentPosition").toInt(), 0);
    QCOMPARE(h->facade.seeks.last(), 0);
}

void TestTimelinePanel::addButtonOnlyInWideGaps()
{
    auto h = open(60000, { { 1000, 3000 }, { 4500, 6000 }, { 9000, 12000 } });
    QVERIFY(h);
    QQuickItem *track = child(h->panel, "zoomTrack");
    QQuickItem *button = child(track, "addButton");
    auto hover = [&](qreal timeMs) {
        QTest::mouseMove(h->view.get(), track->mapToScene(QPointF(toPixel(h->panel, timeMs), track->height() / 2)).toPoint());
    };
    hover(3700); // a 1500 ms gap
    // Waits until the track has seen the pointer. Without this the button could count as hidden
    // only because the move had not arrived yet.
    QTRY_COMPARE(track->property("hoverPixelX").toInt(), qRound(toPixel(h->panel, 3700)));
    QVERIFY(!button->isVisible());
    hover(2000); // over an element
    QTRY_COMPARE(track->property("hoverPixelX").toInt(), qRound(toPixel(h->panel, 2000)));
    QVERIFY(!button->isVisible());
    hover(6300); // near the start of a 3000 ms gap: pushed back inside it
    QTRY_VERIFY(button->isVisible());
    // A new event is 2000 ms long and centred on the pointer, which would start it at 5300, inside
    // its neighbour; it is pushed to the gap's start at 6000.
    QCOMPARE(qRound(button->x()), qRound(toPixel(h->panel, 6000)));
    hover(7500);
    // Here there is room to centre it: 7500 - 1000 = 6500.
    QTRY_COMPARE(qRound(button->x()), qRound(toPixel(h->panel, 6500)));
    QTest::mouseClick(h->view.get(), Qt::LeftButton, {}, button->mapToScene(QPointF(button->width() / 2, 10)).toPoint());
    // The new event goes in at its place in time, as row 2, and not at the end of the model.
    QCOMPARE(rows(h->project.zooms), (Ranges { { 1000, 3000 }, { 4500, 6000 }, { 6500, 8500 }, { 9000, 12000 } }));
    QCOMPARE(h->project.zooms.get(2).value("zooms").toDouble(), 2.0);
    QVERIFY(UndoManager::instance()->undo());
    QCOMPARE(h->project.zooms.rowCount(), 3);
    QVERIFY(!child(h->panel, "videoTrack")->findChild<QQuickItem *>("addButton")->isVisible());
}

void TestTimelinePanel::deleteKeyRemovesTheFocusedItem()
{
    auto h = open(60000, { { 1000, 3000 }, { 5000, 6000 } });
    QVERIFY(h);
    QSignalSpy removed(h->panel, SIGNAL(trackItemRemoved(QString, QVariant)));
    // The click also gives the item keyboard focus, which the Delete key depends on.
    QTest::mouseClick(h->view.get(), Qt::LeftButton, {}, at(trackItem(child(h->panel, "zoomTrack"), 1), 20));
    QTest::keyClick(h->view.get(), Qt::Key_Delete);
    QCOMPARE(rows(h->project.zooms), (Ranges { { 1000, 3000 } }));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).toString(), QStringLiteral("zoom"));
    QCOMPARE(removed.at(0).at(1).toInt(), 1);
    QVERIFY(UndoManager::instance()->undo());
    // The event returns to its old row with its old times.
    QCOMPARE(rows(h->project.zooms), (Ranges { { 1000, 3000 }, { 5000, 6000 } }));
    // The only video clip is never deleted.
    QTest::mouseClick(h->view.get(), Qt::LeftButton, {}, at(trackItem(child(h->panel, "videoTrack"), 0), 200));
    // A plain string must match the whole message exactly, unlike the regular expressions used
    // elsewhere, and it has to be registered before the key press.
    QTest::ignoreMessage(QtWarningMsg, "[BaseTrack] Cannot delete the last video track item");
    QTest::keyClick(h->view.get(), Qt::Key_Delete);
    QCOMPARE(h->project.clips.rowCount(), 1);
}

void TestTimelinePanel::ctrlWheelZoomIsUndoable()
{
    auto h = open(120000, {}, 1.0, 0);
    QVERIFY(h);
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF pos(400, 120);
        // An angle delta of 120 is one notch of an ordinary wheel; the pixel delta stays empty as
        // for a mouse without fine scrolling. sendEvent delivers at once, so the result can be
        // checked right after the call.
        QWheelEvent event(pos, h->view->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(h->view.get(), &event);
    };
    const qreal start = num(h->panel, "zoomLevel");
    wheel(120, Qt::ControlModifier);
    // One notch adds 5 levels, for example 33.86 to 38.86.
    QCOMPARE(num(h->panel, "zoomLevel"), start + 5);
    QCOMPARE(UndoManager::instance()->count(), 1);
    wheel(120, Qt::NoModifier);
    QCOMPARE(num(h->panel, "zoomLevel"), start + 5);
    QVERIFY(UndoManager::instance()->undo());
    QCOMPARE(num(h->panel, "zoomLevel"), start);
    h->panel->setProperty("zoomLevel", 100);
    // Empties the history so that the count below reflects only the wheel turn at the upper limit,
    // which changes nothing and so must add no entry.
    UndoManager::instance()->clear();
    wheel(120, Qt::ControlModifier);
    QCOMPARE(UndoManager::instance()->count(), 0);
}

void TestTimelinePanel::speedChangeFromThePanelMovesZoomEvents()
{
    // 25 px per second puts the cut at 20 s at 500 px and the end of the video at 1000 px, which
    // gives the second clip a wide area to click.
    auto h = open(40000, { { 5000, 7000 }, { 30000, 32000 } }, 1.0, 25);
    QVERIFY(h);
    TimelineEditor *editor = h->panel->property("timelineEditor").value<TimelineEditor *>();
    QVERIFY(editor);
    QVERIFY(editor->requestCut("video", 0, 20000));
    QSignalSpy clicked(h->panel, SIGNAL(trackItemClicked(QString, QVariant, bool)));
    QQuickItem *second = trackItem(child(h->panel, "videoTrack"), 1);
    QVERIFY(second && second->x() > 400);
    QTest::mouseClick(h->view.get(), Qt::LeftButton, {}, at(second, 200));
    QCOMPARE(clicked.count(), 1);
    QVERIFY(clicked.at(0).at(2).toBool());
    // The signal hands over the clicked item itself, and the panel's speed function takes the same
    // object back.
    QObject *item = clicked.at(0).at(1).value<QObject *>();
    QVariant done;
    QMetaObject::invokeMethod(h->panel, "setVideoTrackItemSpeed", Q_RETURN_ARG(QVariant, done),
                              Q_ARG(QVariant, QVariant::fromValue(item)), Q_ARG(QVariant, 2.0));
    QVERIFY(done.toBool());
    // The second clip starts at 20000 and now plays twice as fast: 20000 + (30000 - 20000) / 2 =
    // 25000, and 32000 becomes 26000. The event before the cut stays where it was.
    QCOMPARE(rows(h->project.zooms), (Ranges { { 5000, 7000 }, { 25000, 26000 } }));
    // 20000 ms of the first clip plus 20000 / 2 of the second.
    QTRY_COMPARE(h->panel->property("previewTotalDuration").toInt(), 30000);
    QVERIFY(UndoManager::instance()->undo());
    // One undo takes back the speed and the shifted events together; restoring only one of them
    // would leave the zooms over the wrong part of the recording.
    QCOMPARE(rows(h->project.zooms), (Ranges { { 5000, 7000 }, { 30000, 32000 } }));
    QTRY_COMPARE(h->panel->property("previewTotalDuration").toInt(), 40000);
}

void TestTimelinePanel::debugModeReportsStoredOverlaps()
{
    // A project file written elsewhere may hold overlapping events; the rules never make them.
    TimelineHarness h;
    // Set before loading, and the reason why open() is not used: it creates and loads its harness
    // in one go.
    h.debug = true;
    h.fill(60000, 1, 0, 0);
    h.project.zooms.insert(0, { { "elementId", "zoom_a" }, { "startTime", 1000 }, { "endTime", 3000 } });
    h.project.zooms.insert(1, { { "elementId", "zoom_b" }, { "startTime", 2000 }, { "endTime", 4000 } });
    // Both messages must be announced before load(), since the overlap between 2000 and 3000 is
    // already in the models when the panel starts.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Model overlap"));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("ZoomTrack overlap detected!"));
    QVERIFY(h.load(QStringLiteral(VELREC_QML_DIR)));
    QObject *dialog = h.panel->findChild<QObject *>("overlapWarningDialog");
    QVERIFY(dialog);
    // Waits because a dialog may need a few turns of the event loop before it counts as opened.
    QTRY_VERIFY(dialog->property("opened").toBool());
    QVERIFY(dialog->property("subMessageText").toString().contains("Track: zoom"));
}

void TestTimelinePanel::screenshots()
{
    auto h = open(150000, { { 4000, 9000 }, { 20000, 26000 }, { 61000, 64000 } }, 1.0, 0);
    QVERIFY(h);
    // Added after loading, so the panel has to pick up the new row from the model while it runs.
    h->project.cameras.insert(0, { { "elementId", "camera_0" }, { "startTime", 12000 }, { "endTime", 40000 } });
    TimelineEditor *editor = h->panel->property("timelineEditor").value<TimelineEditor *>();
    QVERIFY(editor->requestCut("video", 0, 50000));
    // Row 1 is the right-hand piece left by the cut, from 50000 to the end.
    QVERIFY(editor->requestSpeed(1, 1.5));
    h->panel->setProperty("currentPosition", 15000);
    h->panel->setProperty("checkedElementId", "zoom_1");
    const QString folder = qEnvironmentVariable("VELREC_TEST_OUTPUT_DIR") + QStringLiteral("/timeline");
    QDir().mkpath(folder);
    QQmlComponent setter(h->view->engine());
    // Theme 0 is the dark palette, as the file names below show, and 1 the light one.
    for (int theme : { 1, 0 }) {
        // Setting the theme from a small QML object on the view's own engine reaches the same
        // singleton that the panel uses; another engine would have its own instance.
        setter.setData(QStringLiteral("import QtQml\nimport VelRecorderUtilsUI\nQtObject { Component.onCompleted: "
                                      "NaroTheme.currentTheme = %1 }").arg(theme).toUtf8(), QUrl());
        std::unique_ptr<QObject> done(setter.create());
        QVERIFY2(done, qPrintable(setter.errorString()));
        for (int level : { 0, 40, 90 }) {
            h->panel->setProperty("zoomLevel", level);
            // Each level moves the items, and a picture taken during the glide would differ from
            // run to run.
            QTRY_VERIFY(itemsSettled(h->panel));
            const QImage shot = h->view->grabWindow();
            QVERIFY(!shot.isNull());
            QVERIFY(shot.save(QStringLiteral("%1/timeline_zoom%2_%3.png").arg(folder).arg(level)
                                  .arg(theme == 0 ? "dark" : "light")));
        }
    }
}

// Supplies main() with an application object. The moc file is included because a class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestTimelinePanel)
#include "tst_timeline_panel.moc"
