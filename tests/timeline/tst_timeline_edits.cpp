// The timeline's edit rules on the real list models and undo manager: what each gesture does to
// the rows, that one undo brings back the rows before it and one redo the rows after it, that
// refused edits change nothing, and that a long random session keeps the lanes consistent.
#include "project/CameraClipListModel.h"
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"
#include "project/ZoomEventListModel.h"
#include "timeline/TimelineEditor.h"
#include "timeline/TimelineTrack.h"
#include "undo/UndoManager.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

namespace {
// Track ids the editor knows its lanes by. They also appear in its debug output, such as "[zoom]
// === After Move rows: 1 ===", so the expected messages depend on the same spelling.
const QString kVideo = QStringLiteral("video");
const QString kZoom = QStringLiteral("zoom");
const QString kCamera = QStringLiteral("camera");

using Ranges = QList<QPair<qint64, qint64>>;

// Video rows are in source time. The lane's timeline position follows from the order and speed of
// the clips before, so [20000,25000] at speed 2 takes 2500 ms of timeline wherever it lands.
QVariantMap clip(const QString &id, qint64 start, qint64 end, double speed = 1.0)
{
    return { { "elementId", id }, { "startTime", start }, { "endTime", end }, { "speed", speed } };
}
QVariantMap element(const QString &id, qint64 start, qint64 end)
{
    // Fill uses this row for the zoom and the camera lane alike, which is why a camera element is
    // also handed a zoom value.
    return { { "elementId", id }, { "startTime", start }, { "endTime", end }, { "zooms", 1.5 } };
}
} // namespace

// The three lanes of one project with the rules and a manager of their own.
struct Session
{
    // Declared first because the three models keep its address; members are destroyed in reverse
    // order, so it outlives them. The manager stands before the editor for the same reason.
    RecordMetadata metadata;
    VideoClipListModel clips { &metadata };
    ZoomEventListModel zooms { &metadata };
    CameraClipListModel cameras { &metadata };
    UndoManager manager;
    TimelineEditor editor { &manager };

    // A snapshot of all roles of all rows, not just the times, so an undo that restored the ranges
    // but lost a speed or an id would still compare unequal.
    struct State
    {
        QList<QVariantMap> clips, zooms, cameras;
        bool operator==(const State &o) const
        {
            return clips == o.clips && zooms == o.zooms && cameras == o.cameras;
        }
    };

    explicit Session(qint64 total = 60000)
    {
        // The random session takes well over 100 steps back to its first rows, so the manager must
        // not drop old steps.
        manager.setUndoLimit(0);
        // The length of the recording, which bounds how far a clip's source range can be trimmed
        // out. It is not the edited length, which shrinks with removed clips and higher speeds.
        editor.setTotalDuration(total);
        editor.setTrackModel(kVideo, &clips);
        editor.setTrackModel(kZoom, &zooms);
        editor.setTrackModel(kCamera, &cameras);
    }

    // Copies the rows out, so a list taken before an edit still holds the old values afterwards.
    static QList<QVariantMap> rows(const ClipListModel &model)
    {
        QList<QVariantMap> result;
        for (int i = 0; i < model.rowCount(); ++i)
            result.append(model.get(i));
        return result;
    }
    State state() const { return { rows(clips), rows(zooms), rows(cameras) }; }

    // Timeline ranges, the ones the user sees. For the video lane they differ from the model's
    // times: c1 of the three clips is [20000,25000] in the model and [10000,15000] here.
    Ranges ranges(const QString &trackId) const
    {
        Ranges result;
        const TimelineTrack *lane = editor.track(trackId);
        for (int i = 0; i < lane->count(); ++i)
            result.append({ lane->previewStartAt(i), lane->previewEndAt(i) });
        return result;
    }
    // Inserts in the order given, so the ranges must already be sorted and free of overlap. Ids
    // are numbered from 0, "z_0", "z_1" and so on.
    void fill(ClipListModel &model, const Ranges &ranges, const QString &prefix)
    {
        for (int i = 0; i < ranges.size(); ++i)
            model.insert(i, element(QStringLiteral("%1_%2").arg(prefix).arg(i), ranges[i].first, ranges[i].second));
    }

    // Rows in order, no overlap, no element below the minimum, nothing before 0.
    QString invariantBroken() const
    {
        // Works on the model's own times, so clips are checked for overlap in source time. Returns
        // the first breach as a message, or an empty string when all lanes hold.
        for (const QString &trackId : { kVideo, kZoom, kCamera }) {
            const TimelineTrack *lane = editor.track(trackId);
            for (int i = 0; i < lane->count(); ++i) {
                const qint64 s = lane->startAt(i), e = lane->endAt(i);
                if (s < 0 || e <= s)
                    return QStringLiteral("%1 row %2 [%3, %4] is empty or negative").arg(trackId).arg(i).arg(s).arg(e);
                // On the ripple lane 200 ms in either time is enough, since speed makes the two
                // differ: 300 ms of source at speed 2 shows for 150 ms and passes, and so does 100
                // ms at speed 0.5, which shows for 200. Other lanes have one time only.
                const bool longEnough = lane->isRippleMode()
                    ? (e - s >= 200 || lane->previewEndAt(i) - lane->previewStartAt(i) >= 200)
                    : e - s >= 200;
                if (!longEnough)
                    return QStringLiteral("%1 row %2 [%3, %4] is too short").arg(trackId).arg(i).arg(s).arg(e);
                // Touching is allowed: an element may start on the very millisecond the one before
                // it ends.
                if (i > 0 && lane->endAt(i - 1) > s)
                    return QStringLiteral("%1 rows %2 and %3 overlap").arg(trackId).arg(i - 1).arg(i);
            }
        }
        return {};
    }
};

// Every test builds a Session of its own, so no rows or undo steps carry over from one to the
// next. A slot ending in _data feeds the test of the same name, which then runs once per row.
class TestTimelineEdits : public QObject
{
    Q_OBJECT

private slots:
    void rippleDeleteCarriesTheOtherLanes();
    void rippleTrimCarriesTheOtherLanes_data();
    void rippleTrimCarriesTheOtherLanes();
    void speedChangeRescalesTheOtherLanes();
    void hiddenLanesStayAsTheyWere();
    void gesturesOnOneLane_data();
    void gesturesOnOneLane();
    void refusedEditsChangeNothing_data();
    void refusedEditsChangeNothing();
    void speedThenDeleteUndoRestoresEverything();
    void speedOnAllClipsMovesZoomEvents();
    void cutKeepsEveryRole();
    void emptyVideoLaneGetsOneClip();
    void debugModeLogsTheRows();
    void seededRandomSessionUndoesToTheStart();
};

// The video: [0,10000] [20000,25000] [40000,50000] in source time, packed to timeline
// [0,10000] [10000,15000] [15000,25000].
static void threeClips(Session &s)
{
    // The source left out between the clips, 10000 to 20000 and 25000 to 40000, is what the
    // lengthening trims can take back.
    s.clips.insert(0, clip("c0", 0, 10000));
    s.clips.insert(1, clip("c1", 20000, 25000));
    s.clips.insert(2, clip("c2", 40000, 50000));
}

void TestTimelineEdits::rippleDeleteCarriesTheOtherLanes()
{
    Session s;
    threeClips(s);
    s.fill(s.zooms, { { 8000, 12000 }, { 12500, 14000 }, { 14000, 20000 }, { 30000, 32000 } }, "z");
    s.fill(s.cameras, { { 11000, 13000 } }, "k");
    const Session::State before = s.state();
    QSignalSpy removed(&s.editor, &TimelineEditor::itemRemoved);

    // Takes timeline [10000,15000] out. What lies inside goes, what crosses an edge is clipped to
    // it, and what comes later moves 5000 earlier.
    QVERIFY(s.editor.requestRemove(kVideo, 1));
    QCOMPARE(s.ranges(kVideo), (Ranges { { 0, 10000 }, { 10000, 20000 } }));
    // [8000,12000] loses its tail, [12500,14000] is covered and goes, [14000,20000] loses its
    // first 1000 ms and closes up to 10000, and [30000,32000] just moves.
    QCOMPARE(s.ranges(kZoom), (Ranges { { 8000, 10000 }, { 10000, 15000 }, { 25000, 27000 } }));
    QCOMPARE(s.ranges(kCamera), Ranges {});
    // The changes on all three lanes form a single step; otherwise one undo would bring back the
    // clip but leave the other lanes shifted.
    QCOMPARE(s.manager.count(), 1);
    QCOMPARE(removed.count(), 3); // the clip, the covered zoom event, the covered camera clip
    const Session::State after = s.state();

    QVERIFY(s.manager.undo());
    QCOMPARE(s.state(), before);
    QVERIFY(s.manager.redo());
    QCOMPARE(s.state(), after);
}

void TestTimelineEdits::rippleTrimCarriesTheOtherLanes_data()
{
    QTest::addColumn<bool>("leftEdge");
    QTest::addColumn<int>("row");
    // How far the edge moves inwards: a positive value shortens the clip on either side, a
    // negative one lengthens it.
    QTest::addColumn<qint64>("delta");
    QTest::addColumn<Ranges>("zoomsBefore");
    QTest::addColumn<Ranges>("videoAfter");
    QTest::addColumn<Ranges>("zoomsAfter");

    // Clip 1 ends at timeline 15000; lengthening it by 2000 inserts at 15000.
    QTest::newRow("right edge lengthened: ending at the pivot grows, starting at it moves")
        << false << 1 << qint64(-2000) << Ranges { { 13000, 15000 }, { 15000, 16000 } }
        << Ranges { { 0, 10000 }, { 10000, 17000 }, { 17000, 27000 } }
        << Ranges { { 13000, 17000 }, { 17000, 18000 } };
    // Clip 0 now ends at 9000, so [9000,10000] is removed. The element ending at 9000 only touches
    // it and stays, [9500,9700] is inside and goes, and [9800,12000] is clipped to 10000 and then
    // moved back by 1000.
    QTest::newRow("right edge shortened: range removed, touching left alone")
        << false << 0 << qint64(1000) << Ranges { { 5000, 9000 }, { 9500, 9700 }, { 9800, 12000 }, { 16000, 17000 } }
        << Ranges { { 0, 9000 }, { 9000, 14000 }, { 14000, 24000 } }
        << Ranges { { 5000, 9000 }, { 9000, 11000 }, { 15000, 16000 } };
    // The source start moves from 20000 to 21000, but the clip still begins at timeline 10000
    // because the lane stays packed. The range removed is therefore [10000,11000], at the clip's
    // start, and [9000,10500] is clipped to end at 10000.
    QTest::newRow("left edge shortened keeps the timeline start")
        << true << 1 << qint64(1000) << Ranges { { 9000, 10500 }, { 10600, 11800 }, { 20000, 21000 } }
        << Ranges { { 0, 10000 }, { 10000, 14000 }, { 14000, 24000 } }
        << Ranges { { 9000, 10000 }, { 10000, 10800 }, { 19000, 20000 } };
    // The source start goes from 20000 back to 10000, exactly where c0 ends, the furthest it can
    // go. That inserts 10000 ms at timeline 10000, so the element ending there grows to 20000 and
    // [12000,13000] moves to [22000,23000].
    QTest::newRow("left edge lengthened up to the previous source range")
        << true << 1 << qint64(-10000) << Ranges { { 5000, 6000 }, { 9000, 10000 }, { 12000, 13000 } }
        << Ranges { { 0, 10000 }, { 10000, 25000 }, { 25000, 35000 } }
        << Ranges { { 5000, 6000 }, { 9000, 20000 }, { 22000, 23000 } };
}

void TestTimelineEdits::rippleTrimCarriesTheOtherLanes()
{
    QFETCH(bool, leftEdge);
    QFETCH(int, row);
    QFETCH(qint64, delta);
    QFETCH(Ranges, zoomsBefore);
    QFETCH(Ranges, videoAfter);
    QFETCH(Ranges, zoomsAfter);
    Session s;
    threeClips(s);
    s.fill(s.zooms, zoomsBefore, "z");
    const Session::State before = s.state();

    // Both trims share the one body, since their effect on the other lanes is checked in the same
    // way.
    QVERIFY(leftEdge ? s.editor.requestTrimLeft(kVideo, row, delta) : s.editor.requestTrimRight(kVideo, row, delta));
    QCOMPARE(s.ranges(kVideo), videoAfter);
    QCOMPARE(s.ranges(kZoom), zoomsAfter);
    QCOMPARE(s.manager.count(), 1);
    const Session::State after = s.state();
    QVERIFY(s.manager.undo());
    QCOMPARE(s.state(), before);
    QVERIFY(s.manager.redo());
    QCOMPARE(s.state(), after);
}

void TestTimelineEdits::speedChangeRescalesTheOtherLanes()
{
    Session s;
    s.clips.insert(0, clip("c0", 0, 10000));
    s.clips.insert(1, clip("c1", 10000, 20000));
    s.clips.insert(2, clip("c2", 20000, 40000));
    s.fill(s.zooms, { { 5000, 12000 }, { 12000, 14000 }, { 18000, 25000 }, { 30000, 31000 } }, "z");
    s.fill(s.cameras, { { 5000, 10000 }, { 20000, 21000 } }, "k");
    const Session::State before = s.state();

    // Clip 1 shrinks from [10000,20000] to [10000,15000]. Times inside it are scaled around its
    // start, and times after it move 5000 earlier.
    QVERIFY(s.editor.requestSpeed(1, 2.0));
    QCOMPARE(s.ranges(kVideo), (Ranges { { 0, 10000 }, { 10000, 15000 }, { 15000, 35000 } }));
    // Each edge is mapped by itself. In [18000,25000] the start lies inside the clip and becomes
    // 10000 + 8000 / 2 = 14000, while the end lies behind it and becomes 25000 - 5000 = 20000.
    QCOMPARE(s.ranges(kZoom), (Ranges { { 5000, 11000 }, { 11000, 12000 }, { 14000, 20000 }, { 25000, 26000 } }));
    // Ending exactly at the clip's start is untouched; starting exactly at its end moves.
    QCOMPARE(s.ranges(kCamera), (Ranges { { 5000, 10000 }, { 15000, 16000 } }));
    QCOMPARE(s.manager.count(), 1);
    const Session::State after = s.state();
    QVERIFY(s.manager.undo());
    QCOMPARE(s.state(), before);
    QVERIFY(s.manager.redo());
    QCOMPARE(s.state(), after);
}

void TestTimelineEdits::hiddenLanesStayAsTheyWere()
{
    Session s;
    threeClips(s);
    s.fill(s.zooms, { { 12000, 13000 }, { 20000, 21000 } }, "z");
    s.fill(s.cameras, { { 12000, 13000 }, { 20000, 21000 } }, "k");
    // A hidden lane is left out of the ripple. The zoom lane holds the same ranges and stays
    // visible, so the two show the difference for the same delete.
    s.editor.setProperty("cameraTrackVisible", false);
    // Compares whole rows rather than ranges, so no role of a hidden element may change either.
    const QList<QVariantMap> cameras = Session::rows(s.cameras);
    QVERIFY(s.editor.requestRemove(kVideo, 1));
    QCOMPARE(s.ranges(kZoom), (Ranges { { 15000, 16000 } }));
    QCOMPARE(Session::rows(s.cameras), cameras);
}

void TestTimelineEdits::gesturesOnOneLane_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("row");
    // Its meaning depends on the gesture: the new start for a move, the inward distance for a
    // trim, the timeline position for a cut or an add. A remove ignores it.
    QTest::addColumn<qint64>("value");
    QTest::addColumn<Ranges>("after");

    // Zoom lane: [1000,3000] [5000,6000] [9000,12000]
    QTest::newRow("move") << "move" << 1 << qint64(6000) << Ranges { { 1000, 3000 }, { 6000, 7000 }, { 9000, 12000 } };
    // [5000,6000] moved to 8000 ends at 9000, exactly where the next element starts, which is the
    // last position allowed.
    QTest::newRow("move flush to the neighbour") << "move" << 1 << qint64(8000)
                                                << Ranges { { 1000, 3000 }, { 8000, 9000 }, { 9000, 12000 } };
    QTest::newRow("trim left") << "trimLeft" << 2 << qint64(500) << Ranges { { 1000, 3000 }, { 5000, 6000 }, { 9500, 12000 } };
    QTest::newRow("trim right longer") << "trimRight" << 0 << qint64(-2000)
                                      << Ranges { { 1000, 5000 }, { 5000, 6000 }, { 9000, 12000 } };
    QTest::newRow("cut") << "cut" << 2 << qint64(10000)
                        << Ranges { { 1000, 3000 }, { 5000, 6000 }, { 9000, 10000 }, { 10000, 12000 } };
    // The lane does not ripple: the elements behind the removed one keep their times.
    QTest::newRow("remove") << "remove" << 0 << qint64(0) << Ranges { { 5000, 6000 }, { 9000, 12000 } };
    QTest::newRow("add in a gap") << "add" << -1 << qint64(6500)
                                 << Ranges { { 1000, 3000 }, { 5000, 6000 }, { 6500, 8500 }, { 9000, 12000 } };
    // An element does not include its end, so 3000 counts as free. The gap up to 5000 holds
    // exactly the 2000 ms asked for.
    QTest::newRow("add at an element's end goes after it") << "add" << -1 << qint64(3000)
                                 << Ranges { { 1000, 3000 }, { 3000, 5000 }, { 5000, 6000 }, { 9000, 12000 } };
}

// Turns a gesture's name and number into the editor's call and passes on whether it was accepted.
// An unknown name also gives false, just like a refused edit.
static bool perform(Session &s, const QString &trackId, const QString &gesture, int row, qint64 value)
{
    if (gesture == "move")
        return s.editor.requestMove(trackId, row, value);
    if (gesture == "trimLeft")
        return s.editor.requestTrimLeft(trackId, row, value);
    if (gesture == "trimRight")
        return s.editor.requestTrimRight(trackId, row, value);
    if (gesture == "cut")
        return s.editor.requestCut(trackId, row, value);
    if (gesture == "remove")
        return s.editor.requestRemove(trackId, row);
    if (gesture == "add")
        return s.editor.requestAdd(trackId, value, 2000);
    // The speed comes in tenths, so 25 means 2.5. The track id is not used here: the row always
    // counts clips, whichever lane was named.
    if (gesture == "speed")
        return s.editor.requestSpeed(row, double(value) / 10);
    return false;
}

void TestTimelineEdits::gesturesOnOneLane()
{
    QFETCH(QString, gesture);
    QFETCH(int, row);
    QFETCH(qint64, value);
    QFETCH(Ranges, after);
    Session s;
    // One clip over the whole recording keeps the edited end at 60000, well away from the zoom
    // elements, so only their neighbours limit the gestures.
    s.clips.insert(0, clip("c0", 0, 60000));
    s.fill(s.zooms, { { 1000, 3000 }, { 5000, 6000 }, { 9000, 12000 } }, "z");
    const Session::State before = s.state();

    QVERIFY(perform(s, kZoom, gesture, row, value));
    QCOMPARE(s.ranges(kZoom), after);
    QCOMPARE(s.manager.count(), 1);
    const Session::State edited = s.state();
    QVERIFY(s.manager.undo());
    QCOMPARE(s.state(), before);
    QVERIFY(s.manager.redo());
    QCOMPARE(s.state(), edited);
}

void TestTimelineEdits::refusedEditsChangeNothing_data()
{
    QTest::addColumn<QString>("trackId");
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("row");
    QTest::addColumn<qint64>("value");

    // Video [0,10000] [20000,25000]@2 -> timeline [0,10000] [10000,12500]; zoom [1000,3000] [3000,4000] [9000,9300].
    QTest::newRow("move a millisecond into the neighbour") << kZoom << "move" << 1 << qint64(2999);
    QTest::newRow("move before 0") << kZoom << "move" << 0 << qint64(-1);
    // The element is 300 ms long and would end at 12600, past the edited end of 12500, although
    // the recording itself runs to 60000.
    QTest::newRow("move past the edited end") << kZoom << "move" << 2 << qint64(12300);
    QTest::newRow("move a video clip") << kVideo << "move" << 1 << qint64(11000);
    // 300 - 101 leaves 199 ms, one below the minimum.
    QTest::newRow("trim below the minimum") << kZoom << "trimRight" << 2 << qint64(101);
    QTest::newRow("trim into the neighbour") << kZoom << "trimLeft" << 1 << qint64(-1);
    // c0's source would end at 20001, one past the start of c1's source range, although the two
    // clips touch on the timeline in any case.
    QTest::newRow("video trim into the next source range") << kVideo << "trimRight" << 0 << qint64(-10001);
    // The distance is in timeline time, so at speed 2 it takes twice as much source: 25000 + 2 *
    // 17501 = 60002, past the 60000 recorded. With 17500 it would end exactly there.
    QTest::newRow("video trim past the recording") << kVideo << "trimRight" << 1 << qint64(-17501);
    QTest::newRow("cut 150 ms into a clip at speed 1") << kZoom << "cut" << 0 << qint64(1150);
    QTest::newRow("cut 150 ms before the end") << kZoom << "cut" << 0 << qint64(2850);
    // 50 ms of timeline at speed 2 is 100 ms of source, so the left piece falls below 200 in both
    // times.
    QTest::newRow("cut 50 ms into a clip at speed 2") << kVideo << "cut" << 1 << qint64(10050);
    QTest::newRow("add over an element") << kZoom << "add" << -1 << qint64(3500);
    // Only 100 ms remain up to the end of the recording, and the position is also past the edited
    // end at 12500.
    QTest::newRow("add where less than the minimum fits") << kZoom << "add" << -1 << qint64(59900);
    QTest::newRow("add on the video lane") << kVideo << "add" << -1 << qint64(30000);
    // 20 means speed 2.0, which the clip already has; an edit without effect must not become an
    // undo step.
    QTest::newRow("speed unchanged") << kVideo << "speed" << 1 << qint64(20);
    QTest::newRow("speed zero") << kVideo << "speed" << 1 << qint64(0);
    QTest::newRow("row out of range") << kZoom << "remove" << 3 << qint64(0);
}

void TestTimelineEdits::refusedEditsChangeNothing()
{
    QFETCH(QString, trackId);
    QFETCH(QString, gesture);
    QFETCH(int, row);
    QFETCH(qint64, value);
    Session s;
    s.clips.insert(0, clip("c0", 0, 10000));
    s.clips.insert(1, clip("c1", 20000, 25000, 2.0));
    s.fill(s.zooms, { { 1000, 3000 }, { 3000, 4000 }, { 9000, 9300 } }, "z");
    const Session::State before = s.state();
    // Catches an edit that is pushed and then taken back: the rows would match again, but the
    // index would have moved.
    QSignalSpy indexChanged(&s.manager, &UndoManager::indexChanged);

    QVERIFY(!perform(s, trackId, gesture, row, value));
    QCOMPARE(s.state(), before);
    QCOMPARE(indexChanged.count(), 0);
}

void TestTimelineEdits::speedThenDeleteUndoRestoresEverything()
{
    Session s;
    threeClips(s);
    s.fill(s.zooms, { { 11000, 12000 }, { 16000, 17000 } }, "z");
    const Session::State start = s.state();

    QVERIFY(s.editor.requestSpeed(1, 2.5));
    const Session::State sped = s.state();
    // The clip shrinks from 5000 to 2000 ms. Inside it, 11000 becomes 10000 + 1000 / 2.5 = 10400
    // and 12000 becomes 10800; the later element moves 3000 earlier.
    QCOMPARE(s.ranges(kZoom), (Ranges { { 10400, 10800 }, { 13000, 14000 } }));
    // The delete works on the already sped up clip, timeline [10000,12000], so it covers the first
    // zoom event and moves the second by 2000, not by the original 5000.
    QVERIFY(s.editor.requestRemove(kVideo, 1));
    QCOMPARE(s.ranges(kZoom), (Ranges { { 11000, 12000 } }));

    QVERIFY(s.manager.undo());
    QCOMPARE(s.state(), sped);
    QVERIFY(s.manager.undo());
    QCOMPARE(s.state(), start);
    // Also checks the speed by its value, because the start snapshot comes from the same getter.
    QCOMPARE(s.clips.get(1).value("speed").toDouble(), 1.0);
    QVERIFY(s.manager.redo());
    QVERIFY(s.manager.redo());
    QCOMPARE(s.ranges(kVideo), (Ranges { { 0, 10000 }, { 10000, 20000 } }));
}

void TestTimelineEdits::speedOnAllClipsMovesZoomEvents()
{
    Session s;
    threeClips(s);
    s.fill(s.zooms, { { 2000, 4000 }, { 9000, 11000 }, { 20000, 24000 } }, "z");
    const Session::State before = s.state();

    QVERIFY(s.editor.requestAllProperty(kVideo, "speed", 2.0));
    QCOMPARE(s.ranges(kVideo), (Ranges { { 0, 5000 }, { 5000, 7500 }, { 7500, 12500 } }));
    // Each edge is scaled within the clip it lies in. 11000 is 1000 into the second clip, which
    // now starts at 5000, giving 5500; 24000 is 9000 into the third, now at 7500, giving 12000.
    QCOMPARE(s.ranges(kZoom), (Ranges { { 1000, 2000 }, { 4500, 5500 }, { 10000, 12000 } }));
    QCOMPARE(s.manager.count(), 1);
    QVERIFY(s.manager.undo());
    QCOMPARE(s.state(), before);
    // Setting the speed every clip already has is no step.
    QVERIFY(!s.editor.requestAllProperty(kVideo, "speed", 1.0));
}

void TestTimelineEdits::cutKeepsEveryRole()
{
    Session s;
    s.clips.insert(0, clip("c0", 0, 60000));
    // Sets a few roles to chosen values and leaves size, position and corner out, so the cut is
    // checked for roles that were given and for those that were not.
    s.cameras.insert(0, { { "elementId", "k0" }, { "startTime", 1000 }, { "endTime", 9000 }, { "mirror", true },
                          { "posType", 4 }, { "isActive", false } });
    const Session::State before = s.state();
    QVERIFY(s.editor.requestCut(kCamera, 0, 4000));
    QCOMPARE(s.cameras.rowCount(), 2);
    QVariantMap left = s.cameras.get(0), right = s.cameras.get(1);
    QCOMPARE(left.value("elementId").toString(), QStringLiteral("k0"));
    // The left piece keeps its id and the right one gets a new id, since two rows with one id
    // could not be told apart.
    QVERIFY(right.value("elementId").toString().startsWith("camera_"));
    for (const char *role : { "mirror", "posType", "isActive", "size", "position", "roundCorner" })
        QCOMPARE(right.value(role), left.value(role));
    QCOMPARE(right.value("startTime").toLongLong(), 4000);
    QVERIFY(s.manager.undo());
    QCOMPARE(s.state(), before);
}

void TestTimelineEdits::emptyVideoLaneGetsOneClip()
{
    Session s(42000);
    QVERIFY(s.editor.initVideoTrack());
    QCOMPARE(s.ranges(kVideo), (Ranges { { 0, 42000 } }));
    // The first clip is the starting state and not an edit, so there is nothing to undo.
    QCOMPARE(s.manager.count(), 0);
    // Refused now that the lane has a clip, so calling it again cannot add a second one. The next
    // check shows that the only clip cannot be deleted.
    QVERIFY(!s.editor.initVideoTrack());
    QVERIFY(!s.editor.requestRemove(kVideo, 0));
}

void TestTimelineEdits::debugModeLogsTheRows()
{
    Session s;
    s.clips.insert(0, clip("c0", 0, 60000));
    s.fill(s.zooms, { { 1000, 3000 } }, "z");
    s.editor.setDebug(true);
    // Expected messages must be named before the call that logs them, and the test fails if one
    // does not arrive. So these lines check the log as well as silencing it.
    QTest::ignoreMessage(QtWarningMsg, "[zoom] === After Move rows: 1 ===");
    QTest::ignoreMessage(QtWarningMsg,
                         "[zoom]   [0] z_0 model [4000, 6000] timeline [4000, 6000] cropLeftAllTime 0 speed 1");
    QTest::ignoreMessage(QtWarningMsg, "[zoom] === end After Move ===");
    QVERIFY(s.editor.requestMove(kZoom, 0, 4000));
    // The undo goes through the manager and not the editor, yet the rows are logged again, with
    // their restored times.
    QTest::ignoreMessage(QtWarningMsg, "[zoom] === After Undo/Redo Move rows: 1 ===");
    QTest::ignoreMessage(QtWarningMsg,
                         "[zoom]   [0] z_0 model [1000, 3000] timeline [1000, 3000] cropLeftAllTime 0 speed 1");
    QTest::ignoreMessage(QtWarningMsg, "[zoom] === end After Undo/Redo Move ===");
    QVERIFY(s.manager.undo());
}

void TestTimelineEdits::seededRandomSessionUndoesToTheStart()
{
    Session s(120000);
    s.clips.insert(0, clip("c0", 0, 120000));
    s.fill(s.zooms, { { 3000, 5000 }, { 20000, 26000 }, { 60000, 61000 }, { 90000, 100000 } }, "z");
    s.fill(s.cameras, { { 10000, 40000 }, { 70000, 75000 } }, "k");
    const Session::State start = s.state();
    // A fixed seed gives the same gestures on every run, so a failure reported at some step can be
    // repeated.
    QRandomGenerator random(20261217);
    const QStringList gestures { "move", "trimLeft", "trimRight", "cut", "remove", "add", "speed" };
    const QStringList lanes { kVideo, kZoom, kCamera };
    int applied = 0;

    for (int step = 0; step < 300; ++step) {
        const QString trackId = lanes.at(random.bounded(lanes.size()));
        const QString gesture = gestures.at(random.bounded(gestures.size()));
        const int rows = s.editor.count(trackId);
        // An empty lane still gets row 0, so gestures on a missing row are tried and must be
        // refused cleanly.
        const int row = rows > 0 ? random.bounded(rows) : 0;
        // Read anew at each step because removing, trimming and speed changes alter the edited
        // length. The + 1 below lets a position fall exactly on the end.
        const qint64 limit = s.editor.previewTotalDuration();
        qint64 value = 0;
        if (gesture == "move" || gesture == "add" || gesture == "cut")
            value = random.bounded(limit + 1);
        else if (gesture == "speed")
            value = QList<qint64> { 5, 10, 15, 20, 40 }.at(random.bounded(5));
        else
            value = qint64(random.bounded(8001)) - 4000;
        // Hides the zoom lane for one step in every 50 (49, 99 and so on) and shows it again on
        // the next. The property is only set when it has to change.
        if (s.editor.property("zoomTrackVisible").toBool() == (step % 50 == 49))
            s.editor.setProperty("zoomTrackVisible", step % 50 != 49);

        // The window saves after every step, so no gesture merges into the one before.
        s.manager.markSaved();
        const Session::State before = s.state();
        const int index = s.manager.index();
        const bool done = perform(s, trackId, gesture, row, value);
        // Checked after refused gestures too, and before the undo, so a broken lane is reported
        // with the step that broke it.
        const QString broken = s.invariantBroken();
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("step %1 %2 %3 row %4 value %5: %6")
                                                   .arg(step).arg(trackId, gesture).arg(row).arg(value).arg(broken)));
        if (!done) {
            QVERIFY2(s.state() == before, qPrintable(QStringLiteral("step %1: refused %2 changed rows").arg(step).arg(gesture)));
            QCOMPARE(s.manager.index(), index);
            continue;
        }
        ++applied;
        // Each gesture is one step: undo gives the rows before it, redo the rows after it.
        const Session::State after = s.state();
        // Exactly one step more, even when the gesture changed several lanes.
        QCOMPARE(s.manager.index(), index + 1);
        QVERIFY(s.manager.undo());
        QVERIFY2(s.state() == before, qPrintable(QStringLiteral("step %1: undo of %2 %3").arg(step).arg(trackId, gesture)));
        QVERIFY(s.manager.redo());
        QVERIFY2(s.state() == after, qPrintable(QStringLiteral("step %1: redo of %2 %3").arg(step).arg(trackId, gesture)));
    }
    // Guards against a session in which nearly everything is refused and the undo checks above
    // hardly run.
    QVERIFY2(applied > 100, qPrintable(QString::number(applied)));
    const Session::State end = s.state();
    // Walks back through the whole history; the lanes must also hold their rules at every state in
    // between. A failed undo ends the test instead of looping forever.
    while (s.manager.canUndo()) {
        QVERIFY(s.manager.undo());
        QVERIFY(s.invariantBroken().isEmpty());
    }
    QCOMPARE(s.state(), start);
    while (s.manager.canRedo())
        QVERIFY(s.manager.redo());
    // The full history must also lead forward again to the same rows, not only one step at a time
    // as inside the loop.
    QCOMPARE(s.state(), end);
}

QTEST_MAIN(TestTimelineEdits)
#include "tst_timeline_edits.moc"
