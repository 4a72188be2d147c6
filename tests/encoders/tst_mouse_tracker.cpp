// The mouse tracker against a real X server driven by xdotool: clicks at the right times and
// places, a resting cursor thinned, the pause cut out, one track per touched screen.
#include "mousetrack/MouseTracker.h"
#include "mousetrack/TrackFile.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace MouseTrack;

namespace {

// Runs xdotool while the event loop goes on, so the tracker keeps sampling meanwhile.
void xdo(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    QVERIFY(process.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(process.state(), QProcess::NotRunning, 10000);
    QCOMPARE(process.exitCode(), 0);
}

void moveTo(int x, int y)
{
    xdo({QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
}

void click(int button)
{
    xdo({QStringLiteral("click"), QString::number(button)});
}

// The longest the test's event loop went without running, measured by a timer of its own: the
// tracker samples from the same thread, so a busy machine holds both up alike.
class EventLoopStall : public QObject
{
public:
    EventLoopStall()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = qMax(m_longest, m_clock.restart());
        });
        m_clock.start();
        m_timer.start(5);
    }
    qint64 longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

// Where the tracker last published the pointer.
QPoint lastPublished(const QSignalSpy &states)
{
    return states.isEmpty() ? QPoint(-1, -1) : states.last().first().value<MouseTrack::MouseState>().globalPosition;
}

std::unique_ptr<Track> readSaved(const MouseTracker &tracker, int screen)
{
    QString error;
    return readBinaryTrack(&error, tracker.savedTrackPaths().value(screen));
}

} // namespace

class TestMouseTracker : public QObject
{
    Q_OBJECT

private slots:
    void recordsClicksRestAndPause();
    void oneTrackPerTouchedScreen();
    void refusals();
};

void TestMouseTracker::recordsClicksRestAndPause()
{
    moveTo(100, 100);
    MouseTracker tracker;
    QSignalSpy states(&tracker, &MouseTracker::mouseStateChanged);
    QSignalSpy trackingStarted(&tracker, &MouseTracker::trackingStarted);
    QSignalSpy recordingStarted(&tracker, &MouseTracker::recordingStarted);
    QSignalSpy recordingStopped(&tracker, &MouseTracker::recordingStopped);
    QTemporaryDir dir;
    EventLoopStall stall;
    QVERIFY(tracker.startRecording(dir.path()));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(trackingStarted.count(), 1);
    QCOMPARE(recordingStarted.count(), 1);

    // Real time passes on purpose between the steps: each lands in its own stretch of the track.
    QTest::qWait(100);
    moveTo(300, 200);
    QTest::qWait(200);
    const qint64 leftFrom = clock.elapsed();
    click(1);
    const qint64 leftTo = clock.elapsed();
    QTest::qWait(300);
    const qint64 rightFrom = clock.elapsed();
    click(3);
    const qint64 rightTo = clock.elapsed();
    QTest::qWait(200);
    const qint64 restFrom = clock.elapsed();
    QTest::qWait(1000);
    const qint64 restTo = clock.elapsed();

    tracker.pauseRecording();
    const qint64 pausedAt = clock.elapsed();
    moveTo(500, 500);
    click(1);
    QTest::qWait(500);
    moveTo(300, 200);
    tracker.resumeRecording();
    const qint64 pauseLength = clock.elapsed() - pausedAt;
    moveTo(700, 300);
    QTRY_COMPARE_WITH_TIMEOUT(lastPublished(states), QPoint(700, 300), 10000);
    tracker.stopRecording();
    QCOMPARE(recordingStopped.count(), 1);
    QCOMPARE(recordingStopped.first().first().toBool(), true);
    QCOMPARE(tracker.state(), MouseTracker::Tracking);

    // The cursor never left the left screen: one file.
    QCOMPARE(tracker.savedTrackPaths().keys(), QList<int>{0});
    QCOMPARE(QFileInfo(tracker.savedTrackPaths().value(0)).fileName(), QStringLiteral("mouse_screen0.mtrack"));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("mouse_screen1.mtrack"))));
    const std::unique_ptr<Track> track = readSaved(tracker, 0);
    QVERIFY(track);
    QCOMPARE(track->header.width, 960u);
    QCOMPARE(track->header.height, 1080u);
    QVERIFY(track->points.first().t < 50);

    // Presses and releases, in order, where and when they happened: while xdotool ran, give or
    // take a sampling interval and some scheduling slack.
    QList<TrackPoint> clicks;
    for (const TrackPoint &p : track->points)
        if (p.event != Move)
            clicks << p;
    QCOMPARE(clicks.size(), 4);
    const uint8_t expectedEvent[] = {Down, Up, Down, Up};
    const uint8_t expectedButton[] = {Left, Left, Right, Right};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(clicks[i].event, expectedEvent[i]);
        QCOMPARE(clicks[i].button, expectedButton[i]);
        QVERIFY(qAbs(clicks[i].x - 300) <= 1 && qAbs(clicks[i].y - 200) <= 1);
        const qint64 from = i < 2 ? leftFrom : rightFrom, to = i < 2 ? leftTo : rightTo;
        QVERIFY2(clicks[i].t >= from - 30 && clicks[i].t <= to + 60,
                 qPrintable(QStringLiteral("click %1 at %2, expected %3..%4").arg(i).arg(clicks[i].t).arg(from).arg(to)));
    }
    QVERIFY(clicks[0].flags & 2);    // held while down
    QVERIFY(!(clicks[1].flags & 2));

    // Resting for a second: about ten points, at least 100 ms apart, all at the same place.
    QList<TrackPoint> rest;
    for (const TrackPoint &p : track->points)
        if (p.t > restFrom + 50 && p.t < restTo - 50)
            rest << p;
    QVERIFY2(rest.size() >= 5 && rest.size() <= 12, qPrintable(QString::number(rest.size())));
    for (int i = 1; i < rest.size(); ++i) {
        QVERIFY(rest[i].t - rest[i - 1].t >= 100);
        QCOMPARE(rest[i].x, rest[0].x);
        QCOMPARE(rest[i].y, rest[0].y);
    }

    // The pause is cut out: nothing at (500, 500), and no gap of its length in the time line.
    for (const TrackPoint &p : track->points)
        QVERIFY(!(qAbs(p.x - 500) <= 1 && qAbs(p.y - 500) <= 1));
    qint64 largestGap = 0;
    for (int i = 1; i < track->points.size(); ++i)
        largestGap = qMax<qint64>(largestGap, track->points[i].t - track->points[i - 1].t);
    // A cut pause leaves gaps of a resting cursor's 100 ms; one the machine stalled the event loop
    // for is as long as that stall.
    const qint64 allowedGap = qMax(pauseLength - 100, stall.longestMs() + 150);
    QVERIFY2(largestGap < allowedGap, qPrintable(QStringLiteral("gap %1, pause %2, event loop held up at most %3 ms")
                                                     .arg(largestGap).arg(pauseLength).arg(stall.longestMs())));
    QCOMPARE(track->points.last().x, int16_t(700));
    QVERIFY(track->points.last().t < clock.elapsed() - pauseLength + 50);

    bool publishedPress = false;
    for (const QList<QVariant> &args : states) {
        const auto state = args.first().value<MouseState>();
        publishedPress = publishedPress || (state.event == Down && state.button == Left && state.screenIndex == 0);
    }
    QVERIFY(publishedPress);
}

void TestMouseTracker::oneTrackPerTouchedScreen()
{
    moveTo(100, 100);
    MouseTracker tracker;
    QTemporaryDir dir;
    QSignalSpy states(&tracker, &MouseTracker::mouseStateChanged);
    QVERIFY(tracker.startTracking());
    QVERIFY(tracker.startRecording(dir.path()));
    QTest::qWait(150);  // on purpose: the left screen's track gets points of its own first
    moveTo(1500, 300);
    QTRY_COMPARE_WITH_TIMEOUT(lastPublished(states), QPoint(1500, 300), 10000);
    tracker.stopTracking();
    QCOMPARE(tracker.state(), MouseTracker::Idle);
    QCOMPARE(tracker.savedTrackPaths().keys(), (QList<int>{0, 1}));
    const std::unique_ptr<Track> left = readSaved(tracker, 0);
    const std::unique_ptr<Track> right = readSaved(tracker, 1);
    QVERIFY(left && right);
    QCOMPARE(left->points.first().x, int16_t(100));
    QCOMPARE(right->header.screenIndex, uint16_t(1));
    QCOMPARE(right->header.offsetX, 960);
    QCOMPARE(right->header.width, 960u);
    QCOMPARE(right->points.last().x, int16_t(1500 - 960));  // relative to its screen
    QCOMPARE(right->points.last().y, int16_t(300));
    QVERIFY(right->points.first().t > left->points.first().t);
}

void TestMouseTracker::refusals()
{
    MouseTracker tracker;
    QSignalSpy stopped(&tracker, &MouseTracker::trackingStopped);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[Mouse\\] 输出目录不存在:")));
    QVERIFY(!tracker.startRecording(QStringLiteral("/nonexistent/velrec")));
    QCOMPARE(tracker.state(), MouseTracker::Idle);

    QVERIFY(tracker.startTracking());
    QTest::ignoreMessage(QtWarningMsg, "[Mouse] 已在追踪");
    QVERIFY(!tracker.startTracking());
    tracker.stopTracking();
    QCOMPARE(stopped.count(), 1);

    // A Wayland session cannot be tracked and says why.
    qputenv("XDG_SESSION_TYPE", "wayland");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[Mouse\\] 无法追踪鼠标: .*Wayland")));
    const bool started = tracker.startTracking();
    qputenv("XDG_SESSION_TYPE", "x11");
    QVERIFY(!started);
    QCOMPARE(tracker.state(), MouseTracker::Idle);
}

QTEST_MAIN(TestMouseTracker)
#include "tst_mouse_tracker.moc"
