// Timeline clips and their list models: the camera overlay's placement and size rules, the
// record setters, and the three models' reads, writes, insertions and removals with the
// notifications views depend on (checked by QAbstractItemModelTester throughout).
#include "project/CameraClipListModel.h"
#include "project/CameraPlacement.h"
#include "project/RecordMetadata.h"
#include "project/VideoClipListModel.h"
#include "project/ZoomEventListModel.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Any name other than "video" and "zoom" gives the camera model, so a misspelt row would test that
// one unnoticed. The pointer is borrowed: `meta` has to outlive its use.
ClipListModel *modelNamed(RecordMetadata &meta, const QString &name)
{
    if (name == QLatin1String("video"))
        return meta.videoClipListModel().get();
    if (name == QLatin1String("zoom"))
        return meta.zoomEventListModel().get();
    return meta.cameraClipListModel().get();
}

// Rows "r0", "r1", ... spanning [1000 i, 1000 i + 500].
void fill(ClipListModel *model, int rows)
{
    for (int i = 0; i < rows; ++i) {
        // Inserting at rowCount() appends. The tests call this on an empty model, so that row
        // number and id agree.
        model->insert(model->rowCount(), { { "elementId", QStringLiteral("r%1").arg(i) },
                                           { "startTime", qlonglong(1000 * i) },
                                           { "endTime", qlonglong(1000 * i + 500) } });
    }
}

// Reads through get() in row order, so comparing the result checks order as well as content.
QStringList ids(const ClipListModel *model)
{
    QStringList list;
    for (int row = 0; row < model->rowCount(); ++row)
        list << model->get(row).value("elementId").toString();
    return list;
}

// The insertion and removal tests make their rows for each of these, as the three models share
// those rules.
const QStringList allModels = { "video", "zoom", "camera" };

} // namespace

// The tests go from the inside out: first the placement function, then the setters and copying of
// single records, then the list models. Model tests follow one pattern: take a model from a
// RecordMetadata, attach the tester, fill rows, connect the spies and act, so that the tester
// watches the setup too while the spies count just the action.
class TestClipModels : public QObject
{
    Q_OBJECT

private slots:
    void placementPoint_data();
    void placementPoint();
    void setSizeResizesAndReplaces();
    void setSizeWithoutReference();
    void roundCornerLimitsAndReadsBack();
    void positionAndPosType();
    void clipRecordsCopyWhole();
    void zoomEventIds();

    void insertPositions_data();
    void insertPositions();
    void removeRanges_data();
    void removeRanges();
    void setDataByRole_data();
    void setDataByRole();
    void setPropertyByName_data();
    void setPropertyByName();
    void speedWritesAlwaysAnnounce();
    void removeById();
    void cameraInsertStartsFromCameraLayer();
};

void TestClipModels::placementPoint_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::addColumn<QPointF>("expected");
    // The free space beside a clip 0.3 wide and 0.2 high: c is about 0.7 across, e about 0.8 down.
    // Worked out in float on purpose, since the expected points have to carry the same rounding as
    // the function.
    const float c = 1.0f - 0.3f;
    const float e = 1.0f - 0.2f;
    QTest::newRow("TopLeft") << 0 << 0.3 << 0.2 << QPointF(0, 0);
    QTest::newRow("TopMid") << 1 << 0.3 << 0.2 << QPointF(c * 0.5f, 0);
    QTest::newRow("TopRight") << 2 << 0.3 << 0.2 << QPointF(c, 0);
    QTest::newRow("LeftMid") << 3 << 0.3 << 0.2 << QPointF(0, e * 0.5f);
    // Half the free space on each axis, about (0.35, 0.4), centres the clip.
    QTest::newRow("Center") << 4 << 0.3 << 0.2 << QPointF(c * 0.5f, e * 0.5f);
    QTest::newRow("RightMid") << 5 << 0.3 << 0.2 << QPointF(c, e * 0.5f);
    QTest::newRow("BottomLeft") << 6 << 0.3 << 0.2 << QPointF(0, e);
    QTest::newRow("BottomMid") << 7 << 0.3 << 0.2 << QPointF(c * 0.5f, e);
    QTest::newRow("BottomRight square") << 8 << 0.3 << 0.3 << QPointF(0.7f, 0.7f);
    // Custom has no place of its own, and (-1, -1) says so. The next row expects the same answer
    // for a number that is no position type.
    QTest::newRow("Custom") << 9 << 0.3 << 0.3 << QPointF(-1, -1);
    QTest::newRow("unknown type") << 12 << 0.3 << 0.3 << QPointF(-1, -1);
    // A width of 1.4 is cut to 1, which leaves no free space across, so x is 0 and not -0.4; y is
    // 1 - 0.5 = 0.5.
    QTest::newRow("width above 1 counts as 1") << 8 << 1.4 << 0.5 << QPointF(0, 0.5);
}

void TestClipModels::placementPoint()
{
    QFETCH(int, type);
    QFETCH(double, w);
    QFETCH(double, h);
    QFETCH(QPointF, expected);
    const QPointF point = cameraPositionForPosType(type, w, h);
    // Exact: single precision is part of the rule, the composer must land on the same pixel.
    QCOMPARE(point.x(), expected.x());
    // For doubles QCOMPARE allows a relative difference of about 1e-12. 0.7f and 0.7 lie about
    // 1e-8 apart, so a calculation in double precision would still fail here.
    QCOMPARE(point.y(), expected.y());
}

void TestClipModels::setSizeResizesAndReplaces()
{
    CameraClip clip;
    // On a landscape reference the size is the height in percent, so the height of 0.3 set next
    // reads back as 30.
    clip.setReferenceSize(QSize(1920, 1080));
    clip.setGeometry(QRectF(0.7, 0.7, 0.3, 0.3));
    clip.setPosType(CameraClip::BottomRight);
    QCOMPARE(clip.size(), 30);
    // The spies come after the setup, so its signals are not counted.
    QSignalSpy size(&clip, &CameraClip::sizeChanged);
    QSignalSpy position(&clip, &CameraClip::positionChanged);

    // One call changes the geometry and then places the clip again by its position type. Width is
    // 40 × 1920 / 1080 / 100 = 0.7111; with BottomRight x becomes 1 - 0.7111 = 0.2889 and y
    // becomes 1 - 0.4 = 0.6.
    clip.setSize(40);
    QCOMPARE(clip.geometry().height(), 0.4);
    // The ratio is divided in float and the rest in double, as the result has to agree closer than
    // the two precisions do.
    QCOMPARE(clip.geometry().width(), double(40 * (1920.0f / 1080.0f)) / 100.0);
    QVERIFY(qAbs(clip.geometry().width() - 0.7111) < 1e-4);
    QVERIFY(qAbs(clip.position().x() - 0.2889) < 1e-4);
    QVERIFY(qAbs(clip.position().y() - 0.6) < 1e-6);
    QCOMPARE(clip.size(), 40);
    QCOMPARE(size.count(), 1);
    QCOMPARE(position.count(), 1);

    // Writing the current size again is silent: both counts stay at 1.
    clip.setSize(40);
    QCOMPARE(size.count(), 1);
    QCOMPARE(position.count(), 1);

    // A value set exactly reads back exactly (0.29 × 100 is 28.999… in binary).
    clip.setSize(29);
    QCOMPARE(clip.size(), 29);
}

void TestClipModels::setSizeWithoutReference()
{
    CameraClip clip;
    clip.setGeometry(QRectF(0.1, 0.1, 0.3, 0.3));
    clip.setPosType(CameraClip::Custom);
    // Without a reference size there is no ratio to apply, so both sides become 0.4. Custom keeps
    // the corner at (0.1, 0.1).
    clip.setSize(40);
    QCOMPARE(clip.geometry(), QRectF(0.1, 0.1, 0.4, 0.4));

    // Portrait canvas: the size is measured on the width.
    CameraClip portrait;
    portrait.setReferenceSize(QSize(1080, 1920));
    portrait.setGeometry(QRectF(0, 0, 0.5, 0.25));
    // 0.5 of the width gives 50; measured on the height, the same clip would give 25.
    QCOMPARE(portrait.size(), 50);
}

void TestClipModels::roundCornerLimitsAndReadsBack()
{
    CameraClip clip;
    QSignalSpy spy(&clip, &CameraClip::roundCornerChanged);
    // The setter takes 0 to 50, which corresponds to a fraction of 0 to 1. 60 is cut to 50 and
    // reads as 1.0, and -5 is raised to 0.
    clip.setRoundCorner(60);
    QCOMPARE(clip.roundCornerFraction(), 1.0);
    QCOMPARE(clip.roundCorner(), 50);
    clip.setRoundCorner(-5);
    QCOMPARE(clip.roundCornerFraction(), 0.0);
    QCOMPARE(spy.count(), 2);
    // The limited value is already 0, so nothing changes and no third signal comes.
    clip.setRoundCorner(0);
    QCOMPARE(spy.count(), 2);
    // 29 of 50 is the fraction 0.58; turned back it has to give 29 and not drop to 28.
    clip.setRoundCorner(29);
    QCOMPARE(clip.roundCorner(), 29);
}

void TestClipModels::positionAndPosType()
{
    CameraClip clip;
    clip.setGeometry(QRectF(0.7, 0.7, 0.3, 0.3));
    QSignalSpy posType(&clip, &CameraClip::posTypeChanged);
    QSignalSpy position(&clip, &CameraClip::positionChanged);

    // Setting the position the clip already has counts as no move: no signal, and the position
    // type is left alone.
    clip.setPosition(QPointF(0.7, 0.7));
    QCOMPARE(posType.count() + position.count(), 0);

    // A real move makes the type Custom, because the clip no longer sits at a named place. The
    // size of 0.3 by 0.3 is kept, and each of the two signals comes once.
    clip.setPosition(QPointF(0.2, 0.1));
    QCOMPARE(clip.posType(), CameraClip::Custom);
    QCOMPARE(clip.geometry(), QRectF(0.2, 0.1, 0.3, 0.3));
    QCOMPARE(posType.count(), 1);
    QCOMPARE(position.count(), 1);

    clip.setPosType(CameraClip::Custom);
    QCOMPARE(posType.count(), 1);

    // Leaving Custom moves the clip: the free space of 0.7 is halved to 0.35 on both axes, so the
    // position is announced along with the type.
    clip.setPosType(CameraClip::Center);
    QCOMPARE(clip.position(), QPointF(0.7f * 0.5f, 0.7f * 0.5f));
    QCOMPARE(posType.count(), 2);
    QCOMPARE(position.count(), 2);

    // Not an enumerator (but a value the type can hold; converting 42 would be undefined):
    // no place to go, nothing changes.
    clip.setPosType(CameraClip::PosType(12));
    QCOMPARE(clip.posType(), CameraClip::Center);
    QCOMPARE(posType.count(), 2);
}

void TestClipModels::clipRecordsCopyWhole()
{
    RecordMetadata meta;
    CameraClip clip;
    clip.setId(QStringLiteral("cam"));
    // Set against the default of true, so a copy that forgot the field would be noticed.
    clip.setIsActive(false);
    clip.setReferenceSize(QSize(1280, 720));
    clip.setGeometry(QRectF(0.1, 0.2, 0.3, 0.4));
    meta.cameraClipListModel()->addClip(clip);
    // A reference into the model's own records, so no row may be inserted or removed while it is
    // in use.
    const CameraClip &stored = meta.cameraClipListModel()->records().first();
    QVERIFY(!stored.isActive());
    QCOMPARE(stored.referenceSize(), QSize(1280, 720));
    // A QObject's parent is not part of the record's value: the stored copy has none.
    QCOMPARE(stored.parent(), nullptr);

    CameraClip out;
    // The spy listens to the target. Assignment brings in the values and leaves the target's own
    // connections in place, so views bound to it hear about the change.
    QSignalSpy active(&out, &CameraClip::isActiveChanged);
    out = stored;
    QVERIFY(!out.isActive());
    QCOMPARE(out.referenceSize(), QSize(1280, 720));
    QCOMPARE(out.geometry(), QRectF(0.1, 0.2, 0.3, 0.4));
    QCOMPARE(active.count(), 1);

    VideoClip slice(QStringLiteral("s"), 10, 20, 2.0);
    VideoClip copy;
    // For video clips the assignment itself announces the speed, which is why the count below
    // rises with each one.
    QSignalSpy speed(&copy, &VideoClip::speedChanged);
    copy = slice;
    QCOMPARE(copy.id(), QStringLiteral("s"));
    QCOMPARE(copy.speed(), 2.0);
    QCOMPARE(speed.count(), 1);
    copy = slice; // announced even when nothing changed
    QCOMPARE(speed.count(), 2);
}

void TestClipModels::zoomEventIds()
{
    // The whole id has to match: "zoom_", 14 digits, an underscore and 5 digits.
    const QRegularExpression format("^zoom_\\d{14}_\\d{5}$");
    ZoomEvent fresh;
    QVERIFY2(format.match(fresh.id()).hasMatch(), qPrintable(fresh.id()));
    QCOMPARE(fresh.startMs(), -1);
    QCOMPARE(fresh.endMs(), -1);
    // A copy keeps the id and does not draw a new one, so a record can still be found by its id
    // after it was copied into a model.
    ZoomEvent copy(fresh);
    QCOMPARE(copy.id(), fresh.id());
    // Only a fresh event gets an id of its own. Read from a map or from JSON without one, the id
    // stays empty.
    QCOMPARE(ZoomEvent::fromMap({ { "zooms", 2.0 } }).id(), QString());
    QCOMPARE(ZoomEvent::fromJson(QJsonObject()).id(), QString());
}

void TestClipModels::insertPositions_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("after");
    // Valid positions run from 0 to the row count, here 2. Anything beyond is ignored, not moved
    // to the nearest end, so "past count" and "negative" leave both rows as they were.
    for (const QString &model : allModels) {
        const QByteArray m = model.toLatin1();
        QTest::newRow(m + " at front") << model << 0 << QStringList({ "new", "r0", "r1" });
        QTest::newRow(m + " in between") << model << 1 << QStringList({ "r0", "new", "r1" });
        QTest::newRow(m + " at count appends") << model << 2 << QStringList({ "r0", "r1", "new" });
        QTest::newRow(m + " past count") << model << 3 << QStringList({ "r0", "r1" });
        QTest::newRow(m + " negative") << model << -1 << QStringList({ "r0", "r1" });
    }
}

void TestClipModels::insertPositions()
{
    QFETCH(QString, model);
    QFETCH(int, index);
    QFETCH(QStringList, after);
    RecordMetadata meta;
    ClipListModel *list = modelNamed(meta, model);
    // Attached before the first row exists, so it also checks the inserts made by fill(). In
    // QtTest mode a broken model rule becomes a test failure.
    QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    fill(list, 2);
    QSignalSpy inserted(list, &QAbstractItemModel::rowsInserted);
    // The string form looks the signal up by name at run time, so one line serves all three models
    // through the base pointer.
    QSignalSpy counted(list, SIGNAL(countChanged()));

    list->insert(index, { { "elementId", "new" }, { "startTime", 7000 }, { "endTime", 100 } });
    QCOMPARE(ids(list), after);
    // Three rows afterwards mean the insert was accepted. A refused one has to send neither
    // signal, or views would expect a row that isn't there.
    const bool done = after.size() == 3;
    QCOMPARE(inserted.count(), done ? 1 : 0);
    QCOMPARE(counted.count(), done ? 1 : 0);
    QCOMPARE(list->property("count").toInt(), after.size());
    if (done) {
        // Stored as given: an end before the start is the timeline's business.
        QCOMPARE(list->get(index).value("startTime").toLongLong(), 7000);
        QCOMPARE(list->get(index).value("endTime").toLongLong(), 100);
    }
}

void TestClipModels::removeRanges_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count"); // -1: the one-argument form
    QTest::addColumn<QStringList>("after");
    // The last row number that rowsRemoved has to report, or -1 where no signal may come.
    QTest::addColumn<int>("lastAnnounced");
    for (const QString &model : allModels) {
        const QByteArray m = model.toLatin1();
        // Ten rows from row 2 are asked for, but four exist: the range is cut to rows 2 and 3, and
        // 3 is the last one announced.
        QTest::newRow(m + " past the end is cut") << model << 2 << 10 << QStringList({ "r0", "r1" }) << 3;
        QTest::newRow(m + " one") << model << 1 << -1 << QStringList({ "r0", "r2", "r3" }) << 1;
        // Removing nothing has to be silent: Qt's model protocol has no empty row range to
        // announce.
        QTest::newRow(m + " zero count") << model << 0 << 0 << QStringList({ "r0", "r1", "r2", "r3" }) << -1;
        QTest::newRow(m + " at count") << model << 4 << 1 << QStringList({ "r0", "r1", "r2", "r3" }) << -1;
        QTest::newRow(m + " negative") << model << -1 << 2 << QStringList({ "r0", "r1", "r2", "r3" }) << -1;
    }
}

void TestClipModels::removeRanges()
{
    QFETCH(QString, model);
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(QStringList, after);
    QFETCH(int, lastAnnounced);
    RecordMetadata meta;
    ClipListModel *list = modelNamed(meta, model);
    QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    fill(list, 4);
    QSignalSpy removed(list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy counted(list, SIGNAL(countChanged()));

    // Both overloads are covered; the form with just an index removes a single row.
    if (count < 0)
        list->remove(index);
    else
        list->remove(index, count);
    QCOMPARE(ids(list), after);
    QCOMPARE(removed.count(), lastAnnounced < 0 ? 0 : 1);
    QCOMPARE(counted.count(), lastAnnounced < 0 ? 0 : 1);
    if (lastAnnounced >= 0) {
        // The arguments of rowsRemoved are parent, first and last. They have to name the rows
        // really removed, not the count asked for.
        QCOMPARE(removed.first().at(1).toInt(), index);
        QCOMPARE(removed.first().at(2).toInt(), lastAnnounced);
    }
}

void TestClipModels::setDataByRole_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("role");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("readBack");
    QTest::addColumn<QList<int>>("announced"); // empty: just the role written

    // The id is readable but not writable: setData() returns false, the old "r0" stays and nothing
    // is announced.
    QTest::newRow("video id refused") << "video" << QByteArray("elementId") << QVariant("x") << false << QVariant("r0") << QList<int>();
    QTest::newRow("video start") << "video" << QByteArray("startTime") << QVariant(250) << true << QVariant(250LL) << QList<int>();
    QTest::newRow("video end") << "video" << QByteArray("endTime") << QVariant(9000) << true << QVariant(9000LL) << QList<int>();
    QTest::newRow("video speed") << "video" << QByteArray("speed") << QVariant(2.5) << true << QVariant(2.5) << QList<int>();
    QTest::newRow("zoom zooms") << "zoom" << QByteArray("zooms") << QVariant(1.75) << true << QVariant(1.75) << QList<int>();
    QTest::newRow("zoom isActive") << "zoom" << QByteArray("isActive") << QVariant(false) << true << QVariant(false) << QList<int>();
    QTest::newRow("zoom id refused") << "zoom" << QByteArray("elementId") << QVariant("x") << false << QVariant("r0") << QList<int>();
    // 25.9 is cut to 25, not rounded. A resize can also move the clip, so Position is announced
    // together with Size.
    QTest::newRow("camera size") << "camera" << QByteArray("size") << QVariant(25.9) << true << QVariant(25) << QList<int>({ CameraClipListModel::Size, CameraClipListModel::Position });
    QTest::newRow("camera roundCorner") << "camera" << QByteArray("roundCorner") << QVariant(20) << true << QVariant(20) << QList<int>();
    QTest::newRow("camera mirror") << "camera" << QByteArray("mirror") << QVariant(true) << true << QVariant(true) << QList<int>();
    QTest::newRow("camera posType") << "camera" << QByteArray("posType") << QVariant(0) << true << QVariant(0) << QList<int>({ CameraClipListModel::PositionType, CameraClipListModel::Position });
    // Setting a position also turns the type into Custom, hence the second role. The order of the
    // roles counts, as the lists are compared as they stand.
    QTest::newRow("camera position") << "camera" << QByteArray("position") << QVariant(QPointF(0.25, 0.5))
                                     << true << QVariant(QPointF(0.25, 0.5))
                                     << QList<int>({ CameraClipListModel::Position, CameraClipListModel::PositionType });
    QTest::newRow("camera isActive") << "camera" << QByteArray("isActive") << QVariant(false) << true << QVariant(false) << QList<int>();
    QTest::newRow("camera id refused") << "camera" << QByteArray("elementId") << QVariant("x") << false << QVariant("r0") << QList<int>();
}

void TestClipModels::setDataByRole()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, role);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    QFETCH(QVariant, readBack);
    QFETCH(QList<int>, announced);
    RecordMetadata meta;
    // Set before the rows are filled, because a camera clip takes its reference size from the
    // canvas when it is inserted.
    meta.canvasSize = QSize(1920, 1080);
    ClipListModel *list = modelNamed(meta, model);
    QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    fill(list, 2);
    // Looks up the role number by its name. An unknown name gives -1, which the next check catches
    // before the number is used.
    const int roleId = list->roleNames().key(role, -1);
    QVERIFY(roleId >= Qt::UserRole + 1);
    QSignalSpy changed(list, &QAbstractItemModel::dataChanged);

    const QModelIndex index = list->index(0);
    QCOMPARE(list->setData(index, value, roleId), accepted);
    // data() and get() are two ways to the same value, and both have to show the write.
    QCOMPARE(list->data(index, roleId), readBack);
    QCOMPARE(list->get(0).value(QString::fromLatin1(role)), readBack);
    QCOMPARE(changed.count(), accepted ? 1 : 0);
    // The third argument of dataChanged is the role list. Views refresh by it, so a value that
    // changed along with the written one has to be in it.
    if (accepted)
        QCOMPARE(changed.first().at(2).value<QList<int>>(),
                 announced.isEmpty() ? QList<int>({ roleId }) : announced);

    // Invalid places and unknown roles give nothing and take nothing.
    QVERIFY(!list->data(list->index(5), roleId).isValid());
    QVERIFY(!list->data(index, Qt::UserRole + 50).isValid());
    // There are two rows, so index(5) is an invalid index.
    QVERIFY(!list->setData(list->index(5), value, roleId));
    QVERIFY(!list->setData(index, value, Qt::UserRole + 50));
    QCOMPARE(list->flags(QModelIndex()), Qt::NoItemFlags);
    QVERIFY(list->flags(index) & Qt::ItemIsEditable);
}

void TestClipModels::setPropertyByName_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("readKey");
    QTest::addColumn<QVariant>("readBack");
    // setProperty() has its own rule: for an existing row it sends dataChanged once, even if the
    // name is unknown or the property can't be written. For a row that doesn't exist it sends
    // none.
    QTest::addColumn<int>("dataChanges");

    QTest::newRow("video startTime") << "video" << "startTime" << 0 << QVariant(42) << "startTime" << QVariant(42LL) << 1;
    // Times are rounded to whole milliseconds: 1500.6 gives 1501 and not 1500.
    QTest::newRow("video startTime rounds") << "video" << "startTime" << 0 << QVariant(1500.6) << "startTime" << QVariant(1501LL) << 1;
    // "startMs" is not a name the model knows. The row therefore reads startTime and expects the 0
    // that fill() gave row 0.
    QTest::newRow("video file key is unknown") << "video" << "startMs" << 0 << QVariant(42) << "startTime" << QVariant(0LL) << 1;
    QTest::newRow("video letter case counts") << "video" << "Speed" << 0 << QVariant(3.0) << "speed" << QVariant(1.0) << 1;
    QTest::newRow("video id not writable") << "video" << "elementId" << 0 << QVariant("x") << "elementId" << QVariant("r0") << 1;
    // Two rows end at index 1, so 2 is past the end: get() returns an empty map, and its missing
    // key reads as an invalid QVariant.
    QTest::newRow("video index at count") << "video" << "startTime" << 2 << QVariant(42) << "startTime" << QVariant() << 0;
    QTest::newRow("zoom endTime") << "zoom" << "endTime" << 1 << QVariant(-1) << "endTime" << QVariant(-1LL) << 1;
    QTest::newRow("zoom zooms") << "zoom" << "zooms" << 1 << QVariant(3.0) << "zooms" << QVariant(3.0) << 1;
    // The zoom model has no speed, so nothing is stored; 0.0 is what a row inserted without
    // "zooms" reads.
    QTest::newRow("zoom speed unknown") << "zoom" << "speed" << 1 << QVariant(3.0) << "zooms" << QVariant(0.0) << 1;
    QTest::newRow("camera posType") << "camera" << "posType" << 0 << QVariant(4) << "posType" << QVariant(4) << 1;
    // Checked through the type: writing a position makes it 9, which is Custom.
    QTest::newRow("camera position") << "camera" << "position" << 0 << QVariant(QPointF(0.1, 0.1)) << "posType" << QVariant(9) << 1;
    QTest::newRow("camera negative index") << "camera" << "mirror" << -1 << QVariant(true) << "mirror" << QVariant() << 0;
}

void TestClipModels::setPropertyByName()
{
    QFETCH(QString, model);
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QVariant, value);
    QFETCH(QString, readKey);
    QFETCH(QVariant, readBack);
    QFETCH(int, dataChanges);
    RecordMetadata meta;
    ClipListModel *list = modelNamed(meta, model);
    QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    fill(list, 2);
    QSignalSpy changed(list, &QAbstractItemModel::dataChanged);

    list->setProperty(index, name, value);
    QCOMPARE(list->get(index).value(readKey), readBack);
    QCOMPARE(changed.count(), dataChanges);
    if (dataChanges) {
        QCOMPARE(changed.first().at(0).toModelIndex().row(), index);
        // In Qt an empty role list means that any role may have changed, so views read the whole
        // row again.
        QVERIFY(changed.first().at(2).value<QList<int>>().isEmpty());
    }
}

void TestClipModels::speedWritesAlwaysAnnounce()
{
    RecordMetadata meta;
    VideoClipListModel *list = meta.videoClipListModel().get();
    fill(list, 2);
    // The spy sits on the record inside the list, so the rows have to stay as they are until the
    // test ends.
    QSignalSpy speedChanged(&list->records().at(1), &VideoClip::speedChanged);
    QSignalSpy clipSpeed(list, &VideoClipListModel::clipSpeedChanged);
    QSignalSpy changed(list, &QAbstractItemModel::dataChanged);

    // 1.0 is the speed the row already has. The record stays silent, but the model still sends
    // clipSpeedChanged and dataChanged, so listeners must not take either as proof of a new value.
    QVERIFY(list->setData(list->index(1), 1.0, VideoClipListModel::Speed));
    QCOMPARE(speedChanged.count(), 0);
    QCOMPARE(clipSpeed.count(), 1);
    // The arguments are the row and its speed.
    QCOMPARE(clipSpeed.first(), QList<QVariant>({ 1, 1.0 }));
    QCOMPARE(changed.count(), 1);

    // A real change, from 1.0 to 0.5: now the record announces it as well, and the second way of
    // writing reaches the same clipSpeedChanged.
    list->setProperty(1, QStringLiteral("speed"), 0.5);
    QCOMPARE(speedChanged.count(), 1);
    QCOMPARE(clipSpeed.count(), 2);
    QCOMPARE(clipSpeed.last(), QList<QVariant>({ 1, 0.5 }));
}

void TestClipModels::removeById()
{
    RecordMetadata meta;
    VideoClipListModel *list = meta.videoClipListModel().get();
    QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::QtTest);
    list->addClip(VideoClip(QStringLiteral("a"), 0, 10));
    list->addClip(VideoClip(QStringLiteral("twin"), 10, 20));
    list->addClip(VideoClip(QStringLiteral("twin"), 5, 30)); // overlapping: accepted as given
    QSignalSpy removed(list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy counted(list, &VideoClipListModel::countChanged);

    // An unknown id removes nothing and sends nothing.
    list->removeClip(QStringLiteral("nobody"));
    QCOMPARE(removed.count() + counted.count(), 0);
    // Ids need not be unique, and one call removes the first match alone. The clip starting at 10
    // goes, and the twin starting at 5 moves up to row 1.
    list->removeClip(QStringLiteral("twin"));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->get(1).value("startTime").toLongLong(), 5);
    QCOMPARE(counted.count(), 1);
    // Outside the rows, get() answers with an empty map.
    QVERIFY(list->get(-1).isEmpty());
    QVERIFY(list->get(2).isEmpty());

    ZoomEventListModel *zooms = meta.zoomEventListModel().get();
    ZoomEvent event;
    // The model stores a copy with the same id, which is why event.id() finds it below.
    zooms->addZoomEvent(event);
    zooms->removeZoomEvent(QStringLiteral("zoom_other"));
    QCOMPARE(zooms->count(), 1);
    zooms->removeZoomEvent(event.id());
    QCOMPARE(zooms->count(), 0);
    zooms->removeZoomEvent(event.id()); // empty list: nothing
}

void TestClipModels::cameraInsertStartsFromCameraLayer()
{
    RecordMetadata meta;
    meta.canvasSize = QSize(1920, 1080);
    CameraClipListModel *list = meta.cameraClipListModel().get();

    // Without a camera layer: the new-record placement (BottomRight, zero size).
    list->insert(0, { { "elementId", "plain" } });
    QCOMPARE(list->get(0).value("posType").toInt(), int(CameraClip::BottomRight));
    QCOMPARE(list->get(0).value("isActive").toBool(), true);

    LayerProperties camera;
    camera.layerId = QStringLiteral("layer_2");
    camera.layerType = 1;
    camera.geometry = QRectF(0.7, 0.7, 0.3, 0.3);
    camera.cameraPosType = CameraClip::BottomRight;
    camera.cameraMirror = true;
    // Half of this number in percent is the round corner: 0.4 × 50 = 20, the value the inserted
    // clip is expected to show.
    camera.cornerRadius = 0.4;
    // The layer has to be there before the next insert; the clip inserted earlier was made without
    // it.
    meta.upsertLayer(camera.layerId, camera);

    // What the map leaves out comes from the camera layer: mirror, corner, size 30 from the height
    // of 0.3, and the position.
    list->insert(1, { { "elementId", "inherits" }, { "startTime", 100 } });
    QVariantMap row = list->get(1);
    QCOMPARE(row.value("mirror").toBool(), true);
    QCOMPARE(row.value("roundCorner").toInt(), 20);
    QCOMPARE(row.value("size").toInt(), 30);
    QCOMPARE(row.value("position").toPointF(), QPointF(0.7, 0.7));
    QCOMPARE(list->records().at(1).referenceSize(), QSize(1920, 1080));

    // Keys in the map win over the layer. The position is worked out from the TopLeft type given
    // here, not taken from the layer's (0.7, 0.7).
    list->insert(2, { { "elementId", "overrides" }, { "size", 40 }, { "mirror", false },
                      { "posType", int(CameraClip::TopLeft) }, { "isActive", false } });
    row = list->get(2);
    QCOMPARE(row.value("size").toInt(), 40);
    QCOMPARE(row.value("mirror").toBool(), false);
    QCOMPARE(row.value("position").toPointF(), QPointF(0, 0)); // the corner, not the size
    QCOMPARE(row.value("isActive").toBool(), false);
    // The nine keys are elementId, startTime, endTime, size, roundCorner, mirror, posType,
    // position and isActive. Adding a role to the camera model changes this number.
    QCOMPARE(row.keys().size(), 9);

    // A position type outside the enumeration, inserted or written, leaves the clip's own.
    list->insert(3, { { "elementId", "stray" }, { "posType", 20 } });
    QCOMPARE(list->get(3).value("posType").toInt(), int(CameraClip::BottomRight));
    // The same number through setData(). The check is on what the clip holds afterwards, not on
    // the return value.
    list->setData(list->index(3), 20, CameraClipListModel::PositionType);
    QCOMPARE(list->get(3).value("posType").toInt(), int(CameraClip::BottomRight));
}

// Runs on a QCoreApplication: neither the models nor the tester needs a display.
QTEST_GUILESS_MAIN(TestClipModels)
#include "tst_clip_models.moc"
