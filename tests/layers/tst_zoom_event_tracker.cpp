// The zoom-event tracker: presses during a recording open one zoom event that closes 3000 ms
// after the last press; what pause, disabling, reset and the stop do to an open event; and, on
// the test X server, real clicks (xdotool) through the mouse tracker with its track files.
#include "mousetrack/MouseTrackTypes.h"
#include "mousetrack/MouseTracker.h"
#include "project/RecordMetadata.h"
#include "project/ZoomEvent.h"
#include "project/ZoomEventListModel.h"
#include "recording/ZoomEventTracker.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
struct Recording
{
    ZoomEventTracker tracker;
    RecordMetadata metadata;
    qint64 now = 0; // recording time handed to the tracker

    Recording()
    {
        tracker.initialize();
        tracker.setMetadata(&metadata);
        tracker.setTimestampCallback([this] { return now; });
        tracker.resetZoomState();
    }

    void sample(uint8_t event, uint8_t button = MouseTrack::Left)
    {
        MouseTrack::MouseState state;
        state.event = event;
        state.button = button;
        state.screenIndex = 0;
        state.timestamp = now;
        emit tracker.mouseTracker()->mouseStateChanged(state);
    }
    void pressAt(qint64 t)
    {
        now = t;
        sample(MouseTrack::Down);
    }
    QList<ZoomEvent> events() const { return metadata.zoomEventListModel()->records(); }
};
} // namespace

class TestZoomEventTracker : public QObject
{
    Q_OBJECT

private slots:
    void pressesKeepOneEventOpenUntilInactivity();
    void onlyPressesCount();
    void pauseLeavesTheEventOpen();
    void disabledTracker();
    void resetWritesNothing();
    void withoutRecording();
    void queuedPressThroughTheMetaObject();
    void realClicksOnTheTestServer();
};

void TestZoomEventTracker::pressesKeepOneEventOpenUntilInactivity()
{
    Recording rec;
    QElapsedTimer clock;
    clock.start();
    // Recording time follows the wall clock here, so the timeout's time is real.
    rec.tracker.setTimestampCallback([&clock] { return 1000 + clock.elapsed(); });

    // Real time between the presses on purpose: each press must put the 3000 ms off again.
    rec.sample(MouseTrack::Down);
    QTest::qWait(300);
    rec.sample(MouseTrack::Down);
    QTest::qWait(300);
    rec.sample(MouseTrack::Down);
    const qint64 lastPress = 1000 + clock.elapsed();
    QCOMPARE(rec.events().size(), 1);
    QVERIFY(rec.tracker.isZoomActive());
    QCOMPARE(rec.events().at(0).endMs(), qlonglong(-1));

    QTRY_VERIFY_WITH_TIMEOUT(!rec.tracker.isZoomActive(), 10000);
    const ZoomEvent event = rec.events().at(0);
    QCOMPARE(rec.events().size(), 1);
    QVERIFY2(event.startMs() >= 1000 && event.startMs() < 1100, qPrintable(QString::number(event.startMs())));
    QCOMPARE(event.zooms(), 2.0);
    // Closed by the time-out, 3000 ms after the last press (a loaded machine may fire late).
    const qint64 afterLast = event.endMs() - lastPress;
    QVERIFY2(afterLast >= ZoomEventTracker::ZOOM_INACTIVITY_MS - 5 && afterLast < ZoomEventTracker::ZOOM_INACTIVITY_MS + 1500,
             qPrintable(QString::number(afterLast)));

    // The next press opens a new event.
    rec.sample(MouseTrack::Down);
    QCOMPARE(rec.events().size(), 2);
    rec.tracker.endActiveZoomEvent();
    QVERIFY(rec.events().at(1).endMs() >= rec.events().at(1).startMs());
}

void TestZoomEventTracker::onlyPressesCount()
{
    Recording rec;
    rec.now = 500;
    rec.sample(MouseTrack::Up);
    rec.sample(MouseTrack::Move);
    rec.sample(MouseTrack::Wheel, MouseTrack::NoButton);
    QVERIFY(rec.events().isEmpty());
    QVERIFY(!rec.tracker.isZoomActive());
    rec.pressAt(800);
    QCOMPARE(rec.events().size(), 1);
    QCOMPARE(rec.events().at(0).startMs(), qlonglong(800));
}

void TestZoomEventTracker::pauseLeavesTheEventOpen()
{
    Recording rec;
    rec.pressAt(1000);
    rec.tracker.pauseRecording();
    rec.tracker.resumeRecording();
    // The stopped timer is not restarted by the resume: well past 3000 ms nothing closed it
    // (real time on purpose: nothing may happen meanwhile).
    QTest::qWait(3400);
    QVERIFY(rec.tracker.isZoomActive());
    QCOMPARE(rec.events().at(0).endMs(), qlonglong(-1));

    rec.now = 9000;
    rec.tracker.endActiveZoomEvent();
    QVERIFY(!rec.tracker.isZoomActive());
    QCOMPARE(rec.events().size(), 1);
    QCOMPARE(rec.events().at(0).startMs(), qlonglong(1000));
    QCOMPARE(rec.events().at(0).endMs(), qlonglong(9000));
}

void TestZoomEventTracker::disabledTracker()
{
    Recording rec;
    QSignalSpy enabledChanged(&rec.tracker, &ZoomEventTracker::enabledChanged);
    rec.tracker.setEnabled(false);
    rec.tracker.setEnabled(false);
    QCOMPARE(enabledChanged.size(), 1);
    rec.pressAt(100);
    QVERIFY(rec.events().isEmpty());

    // Disabled while open: the time-out leaves it, the stop closes it.
    rec.tracker.setProperty("enabled", true);
    QCOMPARE(enabledChanged.size(), 2);
    rec.pressAt(200);
    rec.tracker.setEnabled(false);
    QMetaObject::invokeMethod(&rec.tracker, "onZoomInactivityTimeout");
    QCOMPARE(rec.events().at(0).endMs(), qlonglong(-1));
    rec.now = 4000;
    rec.tracker.endActiveZoomEvent();
    QCOMPARE(rec.events().at(0).endMs(), qlonglong(4000));
}

void TestZoomEventTracker::resetWritesNothing()
{
    Recording rec;
    rec.pressAt(100);
    rec.tracker.resetZoomState();
    QVERIFY(!rec.tracker.isZoomActive());
    rec.now = 5000;
    rec.tracker.endActiveZoomEvent();
    QCOMPARE(rec.events().size(), 1);
    QCOMPARE(rec.events().at(0).endMs(), qlonglong(-1));
}

void TestZoomEventTracker::withoutRecording()
{
    ZoomEventTracker bare;
    QVERIFY(!bare.startRecording(QDir::tempPath()));
    QVERIFY(bare.savedTrackPaths().isEmpty());
    bare.pauseRecording();
    bare.endActiveZoomEvent();

    Recording rec;
    rec.tracker.stopRecording(); // forgets metadata and time source
    rec.pressAt(100);
    QVERIFY(rec.events().isEmpty());
    QVERIFY(!rec.tracker.isZoomActive());
}

void TestZoomEventTracker::queuedPressThroughTheMetaObject()
{
    ZoomEventTracker fresh;
    QVERIFY(fresh.isEnabled());
    QVERIFY(!fresh.mouseTracker());

    // A queued sample needs the state type known to the meta-type system by the slot's name.
    Recording rec;
    rec.now = 300;
    MouseTrack::MouseState state;
    state.event = MouseTrack::Down;
    QVERIFY(QMetaObject::invokeMethod(&rec.tracker, "onMouseStateChanged", Qt::QueuedConnection,
                                      Q_ARG(MouseTrack::MouseState, state)));
    QVERIFY(rec.events().isEmpty());
    QTRY_COMPARE(rec.events().size(), 1);
    QCOMPARE(rec.events().at(0).startMs(), qlonglong(300));
}

void TestZoomEventTracker::realClicksOnTheTestServer()
{
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        QSKIP("xdotool is not installed");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    Recording rec;
    QElapsedTimer clock;
    clock.start();
    rec.tracker.setTimestampCallback([&clock] { return clock.elapsed(); });
    QCOMPARE(QProcess::execute(xdotool, {QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("200")}), 0);
    rec.tracker.startTracking();
    QVERIFY(rec.tracker.startRecording(folder.path()));

    int presses = 0;
    connect(rec.tracker.mouseTracker(), &MouseTrack::MouseTracker::mouseStateChanged, this,
            [&presses](const MouseTrack::MouseState &state) { presses += state.event == MouseTrack::Down; });

    const qint64 firstClick = clock.elapsed();
    QCOMPARE(QProcess::execute(xdotool, {QStringLiteral("click"), QStringLiteral("1")}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(presses, 1, 5000);
    QVERIFY(rec.tracker.isZoomActive());
    QCOMPARE(QProcess::execute(xdotool, {QStringLiteral("click"), QStringLiteral("1")}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(presses, 2, 5000);

    rec.tracker.endActiveZoomEvent();
    const qint64 stop = clock.elapsed();
    rec.tracker.stopRecording();
    rec.tracker.stopTracking();

    // Both clicks fell in one event.
    QCOMPARE(rec.events().size(), 1);
    const ZoomEvent event = rec.events().at(0);
    QVERIFY2(event.startMs() >= firstClick && event.startMs() < firstClick + 2000,
             qPrintable(QStringLiteral("%1 vs %2").arg(event.startMs()).arg(firstClick)));
    QVERIFY(event.endMs() > event.startMs() && event.endMs() <= stop);

    const QMap<int, QString> tracks = rec.tracker.savedTrackPaths();
    QVERIFY(tracks.contains(0));
    QVERIFY(QFileInfo(tracks.value(0)).size() > 0);
    QCOMPARE(QFileInfo(tracks.value(0)).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
}

QTEST_MAIN(TestZoomEventTracker)
#include "tst_zoom_event_tracker.moc"
