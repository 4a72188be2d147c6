/*
 * Checks that undo and redo bring models and object properties back to the state they had. Each
 * edit helper of Editing changes a model or object first and then records the change, so the
 * manager has to act only on undo and redo. Its requests to the tracks reach the two TrackDouble
 * objects, which log them and can refuse. Tests compare whole snapshots, the manager's index, its
 * step count and its signals. The last test chains random edits, macros and saves, then runs the
 * full history back and forth.
 */
#include "TrackDouble.h"

#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"
#include "project/ZoomEventListModel.h"
#include "undo/UndoManager.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {
const QString kVideo = QStringLiteral("video");
const QString kZoom = QStringLiteral("zoom");
} // namespace

// An object whose properties the screens would change: one plain value, one that refuses what
// it cannot convert.
class Look : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int padding MEMBER padding NOTIFY paddingChanged)
    Q_PROPERTY(QString name MEMBER name NOTIFY nameChanged)
public:
    int padding = 10;
    QString name = QStringLiteral("demo");
signals:
    void paddingChanged();
    void nameChanged();
};

// The models the commands act on, with a snapshot that compares them whole.
struct Editing
{
    struct State
    {
        QList<QVariantMap> clips;
        QList<QVariantMap> zooms;
        int padding = 0;
        QString name;
        bool operator==(const State &o) const
        {
            // Row order and every key count, so a row that comes back at another index or without
            // a field makes the states differ.
            return clips == o.clips && zooms == o.zooms && padding == o.padding && name == o.name;
        }
    };

    Editing()
        : clips(&metadata), zooms(&metadata), videoTrack(manager, kVideo, clips), zoomTrack(manager, kZoom, zooms)
    {
        // Lifts the default limit of 100 steps, under which randomSequenceUndoesToStart could not
        // get back to its initial state. It comes before the first push because a manager that
        // already holds steps keeps its limit, as limitDropsOldestStep checks.
        manager.setUndoLimit(0);
        clips.insert(0, { { "elementId", "video_a" }, { "startTime", 0 }, { "endTime", 4000 }, { "speed", 1.0 } });
        clips.insert(1, { { "elementId", "video_b" }, { "startTime", 4000 }, { "endTime", 9000 }, { "speed", 1.0 } });
        zooms.insert(0, { { "elementId", "zoom_a" }, { "startTime", 500 }, { "endTime", 1500 }, { "zooms", 2.0 } });
        zooms.insert(1, { { "elementId", "zoom_b" }, { "startTime", 3000 }, { "endTime", 5000 }, { "zooms", 1.5 } });
    }

    static QList<QVariantMap> rows(const ClipListModel &model)
    {
        QList<QVariantMap> result;
        for (int i = 0; i < model.rowCount(); ++i)
            result.append(model.get(i));
        return result;
    }
    State state() const { return { rows(clips), rows(zooms), look.padding, look.name }; }

    // The screen's side of an edit: change the model, then record it.
    void moveZoom(const QString &id, qint64 position)
    {
        const int row = zoomTrack.rowOf(id);
        // A copy of the row, needed because the writes below replace the times from which the new
        // end and the recorded start come.
        const QVariantMap old = zooms.get(row);
        const qint64 start = old.value("startTime").toLongLong();
        const qint64 end = old.value("endTime").toLongLong();
        zooms.setProperty(row, "startTime", position);
        // Keeps the length: zoom_a at 500 to 1500, moved to 2000, ends at 2000 + 1500 - 500 =
        // 3000.
        zooms.setProperty(row, "endTime", position + end - start);
        manager.pushTrackElementMove(kZoom, id, start, position);
    }
    void trimZoom(const QString &id, qint64 start, qint64 end)
    {
        const int row = zoomTrack.rowOf(id);
        const QVariantMap old = zooms.get(row);
        zooms.setProperty(row, "startTime", start);
        zooms.setProperty(row, "endTime", end);
        manager.pushTrackElementTrim(kZoom, id, old.value("startTime").toLongLong(),
                                     old.value("endTime").toLongLong(), start, end);
    }
    void addZoom(const QString &id, int index, qint64 start)
    {
        const QVariantMap data { { "elementId", id }, { "startTime", start }, { "endTime", start + 700 },
                                 { "zooms", 2.0 }, { "isActive", true } };
        zooms.insert(index, data);
        // Records the row as the model returns it, not the map built above, so the step holds the
        // model's own version of the data.
        manager.pushAddTrackElement(kZoom, zooms.get(index), index);
    }
    void removeZoom(const QString &id)
    {
        const int row = zoomTrack.rowOf(id);
        // Data and row must both be read before the removal, since an undo needs them to put the
        // element back in its old place.
        const QVariantMap data = zooms.get(row);
        zooms.remove(row);
        manager.pushRemoveTrackElement(kZoom, id, data, row);
    }
    void setClipSpeed(const QString &id, double speed)
    {
        const int row = videoTrack.rowOf(id);
        const QVariant old = clips.get(row).value("speed");
        clips.setProperty(row, "speed", speed);
        manager.pushTrackElementProperty(kVideo, id, "speed", old, speed);
    }
    void setPadding(int padding)
    {
        const int old = look.padding;
        look.setProperty("padding", padding);
        manager.pushPropertyChange(&look, "padding", old, padding);
    }

    // Members are built in this order, and the track doubles take references to the manager and
    // the models, so they must stay below them.
    UndoManager manager;
    RecordMetadata metadata;
    VideoClipListModel clips;
    ZoomEventListModel zooms;
    Look look;
    TrackDouble videoTrack;
    TrackDouble zoomTrack;
};

class TestUndoManager : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds this by its _data suffix and runs the test of the same name once for each row
    // it adds.
    void eachCommandUndoesAndRedoes_data();
    void eachCommandUndoesAndRedoes();
    void propertyChangeTextAndTargets();
    void mergingRules();
    void noMergeAcrossSave();
    void pushAfterUndoDiscardsRedoBranch();
    void limitDropsOldestStep();
    void macroIsOneStep();
    void refusedUndoLeavesModelsAndIndex();
    void refusedRedoLeavesModelsAndIndex();
    void refusedPropertyWriteLeavesIndex();
    void addWithoutIdRequestsEmptyRemoval();
    void randomSequenceUndoesToStart();
};

using Edit = std::function<void(Editing &)>;
Q_DECLARE_METATYPE(Edit)

void TestUndoManager::eachCommandUndoesAndRedoes_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("undoText");
    // The explicit Edit is needed because a lambda has a type of its own, and a value must match
    // its column's type exactly.
    QTest::newRow("move") << Edit([](Editing &e) { e.moveZoom("zoom_a", 2000); }) << "TrackMoveCommand";
    QTest::newRow("trim") << Edit([](Editing &e) { e.trimZoom("zoom_b", 3200, 4100); }) << "裁剪元素";
    QTest::newRow("add") << Edit([](Editing &e) { e.addZoom("zoom_new", 1, 2000); }) << "添加元素";
    QTest::newRow("remove") << Edit([](Editing &e) { e.removeZoom("zoom_a"); }) << "删除元素";
    QTest::newRow("element property") << Edit([](Editing &e) { e.setClipSpeed("video_b", 2.0); }) << "修改speed";
    QTest::newRow("object property") << Edit([](Editing &e) { e.setPadding(25); }) << "changed padding";
}

void TestUndoManager::eachCommandUndoesAndRedoes()
{
    QFETCH(Edit, edit);
    QFETCH(QString, undoText);
    Editing e;
    QSignalSpy indexes(&e.manager, &UndoManager::indexChanged);
    const Editing::State before = e.state();

    edit(e);
    const Editing::State after = e.state();
    // Without this check an edit that did nothing would pass the undo and redo comparisons below.
    QVERIFY(!(after == before));
    QCOMPARE(e.manager.undoText(), undoText);
    QCOMPARE(e.manager.index(), 1);
    QCOMPARE(indexes.count(), 1);
    QVERIFY2(e.zoomTrack.requests.isEmpty() && e.videoTrack.requests.isEmpty(), "the first redo changes nothing");

    QVERIFY(e.manager.undo());
    QCOMPARE(e.state(), before);
    QCOMPARE(e.manager.index(), 0);
    QVERIFY(e.manager.canRedo());

    QVERIFY(e.manager.redo());
    QCOMPARE(e.state(), after);
    QCOMPARE(e.manager.index(), 1);
    // One signal each for the push, the undo and the redo; the failed redo below adds none.
    QCOMPARE(indexes.count(), 3);

    QVERIFY(!e.manager.redo());
    QCOMPARE(indexes.count(), 3);
}

void TestUndoManager::propertyChangeTextAndTargets()
{
    Editing e;
    // A null target is dropped without recording a step.
    e.manager.pushPropertyChange(nullptr, "padding", 1, 2);
    QCOMPARE(e.manager.count(), 0);

    auto *temporary = new Look;
    // Look has no such property, yet the step is recorded: a push does not check the name, and the
    // default text is built from it.
    e.manager.pushPropertyChange(temporary, "zoomLevel", 1, 2);
    QCOMPARE(e.manager.undoText(), QStringLiteral("changed zoomLevel"));
    e.manager.pushPropertyChange(temporary, "name", "a", "b", QStringLiteral("Rename"));
    QCOMPARE(e.manager.undoText(), QStringLiteral("Rename"));
    QCOMPARE(e.manager.count(), 2);

    // A target that is gone cannot be restored; the step still counts as undone.
    delete temporary;
    QVERIFY(e.manager.undo());
    QVERIFY(e.manager.undo());
    QCOMPARE(e.manager.index(), 0);
}

void TestUndoManager::mergingRules()
{
    Editing e;
    const Editing::State start = e.state();
    e.moveZoom("zoom_a", 700);
    // Merges with the move before it, 500 to 700 and 700 to 900 becoming 500 to 900, so a single
    // undo leads back to 500.
    e.moveZoom("zoom_a", 900);
    QCOMPARE(e.manager.count(), 1);
    const Editing::State twoMoves = e.state();
    QVERIFY(e.manager.undo());
    QCOMPARE(e.state(), start);
    QVERIFY(e.manager.redo());
    QCOMPARE(e.state(), twoMoves);

    e.moveZoom("zoom_b", 6000);   // another element
    e.trimZoom("zoom_b", 6000, 6500); // another kind
    QCOMPARE(e.manager.count(), 3);

    e.setClipSpeed("video_a", 1.5);
    // Speed changes of the same clip merge into one step, while the two padding changes below stay
    // separate: 3 + 1 + 2 = 6.
    e.setClipSpeed("video_a", 2.0);
    QCOMPARE(e.manager.count(), 4);
    e.setPadding(20);
    e.setPadding(30);
    QCOMPARE(e.manager.count(), 6);
}

void TestUndoManager::noMergeAcrossSave()
{
    Editing e;
    e.moveZoom("zoom_a", 700);
    const Editing::State saved = e.state();
    e.manager.markSaved();
    // Merging this into the saved step would leave no index at which the saved state could be
    // reached again.
    e.moveZoom("zoom_a", 900);
    QCOMPARE(e.manager.count(), 2);
    // Joins the 900 step, which now runs from 700 to 1100, so one undo lands on the saved 700.
    e.moveZoom("zoom_a", 1100); // same turn, nothing saved in between
    QCOMPARE(e.manager.count(), 2);
    QVERIFY(e.manager.undo());
    QCOMPARE(e.state(), saved);
}

void TestUndoManager::pushAfterUndoDiscardsRedoBranch()
{
    Editing e;
    e.setPadding(11);
    e.setPadding(12);
    QVERIFY(e.manager.undo());
    QVERIFY(e.manager.canRedo());
    // Replaces the undone change to 12, leaving the steps 10 to 11 and 11 to 13.
    e.setPadding(13);
    QVERIFY(!e.manager.canRedo());
    QCOMPARE(e.manager.count(), 2);
}

void TestUndoManager::limitDropsOldestStep()
{
    // A bare manager, because Editing removes the limit this test is about.
    UndoManager manager;
    QCOMPARE(manager.undoLimit(), 100);
    Look look;
    for (int i = 0; i < 100; ++i)
        manager.pushPropertyChange(&look, "padding", i, i + 1);
    QSignalSpy indexes(&manager, &UndoManager::indexChanged);
    QSignalSpy counts(&manager, &UndoManager::countChanged);
    // The oldest step makes room for this one. Index and count both stay at 100, yet each signal
    // is still emitted once.
    manager.pushPropertyChange(&look, "padding", 100, 101);
    QCOMPARE(manager.index(), 100);
    QCOMPARE(manager.count(), 100);
    QCOMPARE(indexes.count(), 1);
    QCOMPARE(counts.count(), 1);

    // Has no effect while the manager holds steps.
    manager.setUndoLimit(5);
    QCOMPARE(manager.undoLimit(), 100);
}

void TestUndoManager::macroIsOneStep()
{
    Editing e;
    const Editing::State before = e.state();
    e.manager.beginMacro(QStringLiteral("Ripple"));
    e.moveZoom("zoom_a", 600);
    e.moveZoom("zoom_b", 3100);
    e.trimZoom("zoom_a", 600, 1200);
    e.manager.endMacro();
    const Editing::State after = e.state();
    QCOMPARE(e.manager.count(), 2 - 1);
    QCOMPARE(e.manager.undoText(), QStringLiteral("Ripple"));

    QVERIFY(e.manager.undo());
    // The order must be reversed: the trim's old times are 600 to 1600, so undoing it last would
    // leave zoom_a there and not at 500 to 1500.
    QCOMPARE(e.zoomTrack.requests, QStringList({ "trim:zoom_a", "move:zoom_b", "move:zoom_a" }));
    QCOMPARE(e.state(), before);
    e.zoomTrack.requests.clear();
    QVERIFY(e.manager.redo());
    QCOMPARE(e.zoomTrack.requests, QStringList({ "move:zoom_a", "move:zoom_b", "trim:zoom_a" }));
    QCOMPARE(e.state(), after);
}

void TestUndoManager::refusedUndoLeavesModelsAndIndex()
{
    Editing e;
    e.manager.beginMacro(QStringLiteral("Two moves"));
    e.moveZoom("zoom_a", 600);
    e.moveZoom("zoom_b", 3100);
    e.manager.endMacro();
    const Editing::State edited = e.state();
    QSignalSpy indexes(&e.manager, &UndoManager::indexChanged);

    // zoom_b is undone first, then zoom_a refuses: zoom_b must be put back.
    e.zoomTrack.locked.insert("zoom_a");
    QVERIFY(!e.manager.undo());
    // The rollback returns zoom_b from 3000 to 3100, so a macro is undone whole or not at all.
    QCOMPARE(e.state(), edited);
    QCOMPARE(e.manager.index(), 1);
    QCOMPARE(indexes.count(), 0);
    QVERIFY(e.manager.canUndo());

    e.zoomTrack.locked.clear();
    // The refused step was kept, so it succeeds once the lock is gone.
    QVERIFY(e.manager.undo());
    QCOMPARE(e.manager.index(), 0);
}

void TestUndoManager::refusedRedoLeavesModelsAndIndex()
{
    Editing e;
    e.removeZoom("zoom_a");
    QVERIFY(e.manager.undo());
    const Editing::State undone = e.state();
    // Something else took the element away meanwhile: the removal cannot be redone.
    e.zooms.remove(e.zoomTrack.rowOf("zoom_a"));
    const Editing::State changedOutside = e.state();
    QVERIFY(!e.manager.redo());
    QCOMPARE(e.state(), changedOutside);
    QCOMPARE(e.manager.index(), 0);
    // Proves that the outside removal really changed the models, without which the comparison
    // above would say little.
    QVERIFY(!(undone == changedOutside));
}

void TestUndoManager::refusedPropertyWriteLeavesIndex()
{
    Editing e;
    e.look.padding = 3;
    // A QRect cannot become an int, so writing this old value back fails. Unlike a deleted target,
    // a live one that refuses keeps the step in place.
    e.manager.pushPropertyChange(&e.look, "padding", QVariant::fromValue(QRect(1, 2, 3, 4)), 3);
    QVERIFY(!e.manager.undo());
    QCOMPARE(e.look.padding, 3);
    QCOMPARE(e.manager.index(), 1);
}

void TestUndoManager::addWithoutIdRequestsEmptyRemoval()
{
    Editing e;
    QSignalSpy removals(&e.manager, &UndoManager::requestRemoveElement);
    // Only the command is pushed and no row is inserted, so the undo has nothing to remove.
    e.manager.pushAddTrackElement(kZoom, { { "startTime", 1 } }, 0);
    QVERIFY(!e.manager.undo()); // the track knows no element with an empty id
    QCOMPARE(removals.count(), 1);
    QCOMPARE(removals.at(0).at(1).toString(), QString());
}

void TestUndoManager::randomSequenceUndoesToStart()
{
    Editing e;
    const Editing::State initial = e.state();
    // The fixed seed lets a failure be repeated.
    QRandomGenerator random(20261217);
    // Counts up even when zooms are removed, so no id is used twice.
    int created = 0;
    QStringList zoomIds { "zoom_a", "zoom_b" };
    // Must not be called while zoomIds is empty, as there would be no valid position to pick.
    auto anyZoom = [&] { return zoomIds.at(random.bounded(zoomIds.size())); };

    // A std::function rather than auto, because the lambda calls itself for macros.
    std::function<void()> step = [&] {
        // With no zoom left only cases 0 and 1 can come up, the two that need no existing element
        // or nested step.
        switch (random.bounded(zoomIds.isEmpty() ? 2 : 7)) {
        // The + 1 allows an index equal to the row count, which appends.
        case 0: e.addZoom(QStringLiteral("zoom_%1").arg(created), random.bounded(e.zooms.rowCount() + 1),
                          random.bounded(9000));
                zoomIds.append(QStringLiteral("zoom_%1").arg(created++));
                break;
        case 1: e.setPadding(random.bounded(36)); break;
        case 2: e.moveZoom(anyZoom(), random.bounded(9000)); break;
        // The added 1 keeps the trimmed length between 1 and 900, never zero.
        case 3: { const qint64 s = random.bounded(9000); e.trimZoom(anyZoom(), s, s + 1 + random.bounded(900)); break; }
        case 4: { const QString id = anyZoom(); e.removeZoom(id); zoomIds.removeOne(id); break; }
        // Speeds run from 0.5 to 2.25 in quarters, which a double holds exactly, so snapshots
        // compare without rounding trouble.
        case 5: e.setClipSpeed(random.bounded(2) ? "video_a" : "video_b", 0.5 + random.bounded(8) * 0.25); break;
        // The inner steps may open macros or mark a save themselves. One call in seven at most
        // makes two more, so the recursion dies out.
        case 6: e.manager.beginMacro(QStringLiteral("gesture"));
                step();
                step();
                e.manager.endMacro();
                break;
        }
        if (random.bounded(5) == 0)
            e.manager.markSaved();
    };
    for (int i = 0; i < 200; ++i)
        step();
    const Editing::State final = e.state();
    // Shows that the run went beyond the default limit after merging.
    QVERIFY(e.manager.count() > 100);

    // A refused undo ends the test through QVERIFY, so the loop cannot spin on a step that stays.
    while (e.manager.canUndo())
        QVERIFY(e.manager.undo());
    QCOMPARE(e.state(), initial);
    while (e.manager.canRedo())
        QVERIFY(e.manager.redo());
    QCOMPARE(e.state(), final);
}

// Runs on a QCoreApplication, as nothing here needs a window or display.
QTEST_GUILESS_MAIN(TestUndoManager)
#include "tst_undo_manager.moc"
