// The background gallery: one selected entry, the selection walk and its signals, repeated ids
// refused, and the items the model deletes.
#include "devices/BackgroundListModel.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {
// The item has no parent, so it belongs to the caller until a model accepts it. Selection is set
// before insertion, which lets a test start from a selected row without going through the model's
// selection calls.
BackgroundInfo *background(int index, const QString &id, bool selected = false)
{
    auto *item = new BackgroundInfo;
    item->setIndex(index);
    item->setId(id);
    item->setImagePath(QStringLiteral(":/bg/") + id);
    item->setIsSelected(selected);
    return item;
}

// Turns the recorded dataChanged signals into a list of rows, in the order they were sent.
// Argument 0 is the top-left index and argument 2 the role list, so comparing with {0, 2} checks
// the rows, their order and their number at once.
QList<int> changedRows(const QSignalSpy &spy)
{
    QList<int> rows;
    for (const QList<QVariant> &call : spy) {
        // Only the selected role changes; any other role list shows as row -1.
        const bool selectedRoleOnly
            = call.at(2).value<QList<int>>() == QList<int> {BackgroundListModel::BackgroundSelectedRole};
        rows << (selectedRoleOnly ? call.at(0).toModelIndex().row() : -1);
    }
    return rows;
}
} // namespace

class TestBackgroundListModel : public QObject
{
    Q_OBJECT

private slots:
    void addRemoveAndRead();
    void selectById_data();
    void selectById();
    void selectingTheSelectedOne();
    void clearSelection();
};

void TestBackgroundListModel::addRemoveAndRead()
{
    BackgroundListModel model;
    // Watches the model's signals from here on and turns an inconsistency between them and the
    // rows into a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.getFirstBackgroundId(), QString());
    QCOMPARE(model.getFirstBackgroundImagePath(), QString());

    QPointer<BackgroundInfo> first = background(0, QStringLiteral("1.jpg"));
    QVERIFY(model.addBackground(first));
    QVERIFY(model.addBackground(background(1, QStringLiteral("10.jpg"))));
    QVERIFY(!model.addBackground(nullptr));
    // Lives on the stack, which is possible only because the model refuses the repeated id and so
    // never gets to delete it.
    BackgroundInfo repeated;
    repeated.setId(QStringLiteral("1.jpg"));
    QVERIFY(!model.addBackground(&repeated));
    QCOMPARE(model.rowCount(), 2);
    // The model takes ownership without becoming the QObject parent, so the deletions checked
    // below are its own work and not the parent's child cleanup.
    QVERIFY(!first->parent());

    QCOMPARE(model.getFirstBackgroundId(), QStringLiteral("1.jpg"));
    QCOMPARE(model.getFirstBackgroundImagePath(), QStringLiteral(":/bg/1.jpg"));
    QCOMPARE(model.getBackgroundImagePathById(QStringLiteral("10.jpg")), QStringLiteral(":/bg/10.jpg"));
    QCOMPARE(model.getBackgroundImagePathById(QStringLiteral("2.jpg")), QString());
    // Role numbers are written out because a role inserted in the middle of the enum would shift
    // them, and a test using the enum names would not notice. The last valid one here is 261, so
    // 262 gives an invalid QVariant.
    QCOMPARE(model.data(model.index(1), 257).toInt(), 1);
    QCOMPARE(model.data(model.index(1), 258).toString(), QStringLiteral("10.jpg"));
    QCOMPARE(model.data(model.index(1), 261).toBool(), false);
    QVERIFY(!model.data(model.index(1), 262).isValid());
    QCOMPARE(model.roleNames().value(260), QByteArray("backgroundThumbnailUrl"));

    QVERIFY(!model.removeBackground(7));
    QVERIFY(model.removeBackground(0));
    // No event loop runs in between, so the item is deleted within removeBackground() itself.
    QVERIFY(first.isNull());
    QCOMPARE(model.getFirstBackgroundId(), QStringLiteral("10.jpg"));

    // Attached after the removal, so it counts only the resets that clear() causes.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.clear();
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(), 0);
    model.clear(); // nothing on an empty model
    QCOMPARE(reset.size(), 1);

    // Items still held when the model goes are deleted with it.
    QPointer<BackgroundInfo> held = background(3, QStringLiteral("3.jpg"));
    {
        BackgroundListModel scoped;
        QVERIFY(scoped.addBackground(held));
    }
    QVERIFY(held.isNull());
}

void TestBackgroundListModel::selectById_data()
{
    QTest::addColumn<int>("selectedBefore"); // row, or -1
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QList<int>>("rowsChanged");
    QTest::addColumn<QString>("announced");

    // Row 0 is selected and "c" stands at row 2: the old row is reported first, then the new one,
    // which gives {0, 2}.
    QTest::newRow("another row") << 0 << QStringLiteral("c") << true << QList<int> {0, 2} << QStringLiteral("c");
    QTest::newRow("nothing selected") << -1 << QStringLiteral("b") << true << QList<int> {1} << QStringLiteral("b");
    // A failed lookup does not keep the old selection: row 1 is cleared, nothing is set, and the
    // announced id is empty.
    QTest::newRow("unknown id clears") << 1 << QStringLiteral("zz") << false << QList<int> {1} << QString();
    // "A" does not match "a". With nothing selected before, no row changes, yet the empty
    // selection is still announced.
    QTest::newRow("case matters") << -1 << QStringLiteral("A") << false << QList<int> {} << QString();
}

void TestBackgroundListModel::selectById()
{
    QFETCH(int, selectedBefore);
    QFETCH(QString, id);
    QFETCH(bool, result);
    QFETCH(QList<int>, rowsChanged);
    QFETCH(QString, announced);

    BackgroundListModel model;
    const QStringList ids {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // With selectedBefore at -1 no index matches, so all three entries start unselected. The spies
    // come after this loop and see only the selection call.
    for (int i = 0; i < ids.size(); ++i)
        model.addBackground(background(i, ids.at(i), i == selectedBefore));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy selection(&model, &BackgroundListModel::selectionChanged);

    QCOMPARE(model.setSelectedById(id), result);
    QCOMPARE(changedRows(changed), rowsChanged);
    // One announcement per call, whether the id was found or not; the row signals may be none, one
    // or two.
    QCOMPARE(selection.size(), 1);
    QCOMPARE(selection.at(0).at(0).toString(), announced);
    QCOMPARE(model.getSelectedBackgroundId(), announced);
}

void TestBackgroundListModel::selectingTheSelectedOne()
{
    BackgroundListModel model;
    QSignalSpy emptySelection(&model, &BackgroundListModel::selectionChanged);
    // Even with no entries at all the call announces an empty selection.
    QVERIFY(!model.setSelectedById(QStringLiteral("a")));
    QCOMPARE(emptySelection.size(), 1);
    QCOMPARE(emptySelection.at(0).at(0).toString(), QString());

    BackgroundInfo *item = background(0, QStringLiteral("a"), true);
    model.addBackground(item);
    QSignalSpy itemChanged(item, &BackgroundInfo::isSelectedChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy selection(&model, &BackgroundListModel::selectionChanged);
    QVERIFY(model.setSelectedById(QStringLiteral("a")));
    // Cleared and set again: two item signals, two row changes, one selection signal.
    QCOMPARE(itemChanged.size(), 2);
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(changedRows(changed), (QList<int> {0, 0}));
    QCOMPARE(selection.size(), 1);
    QVERIFY(item->isSelected());
}

void TestBackgroundListModel::clearSelection()
{
    BackgroundListModel model;
    model.addBackground(background(0, QStringLiteral("a")));
    model.addBackground(background(1, QStringLiteral("b"), true));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy selection(&model, &BackgroundListModel::selectionChanged);
    model.clearSelection();
    QCOMPARE(changedRows(changed), QList<int> {1});
    // The second call finds nothing to clear: the row signals stay at one, while the selection
    // signal is sent again and reaches two.
    model.clearSelection();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(selection.size(), 2);
    QCOMPARE(selection.at(1).at(0).toString(), QString());
    QCOMPARE(model.getSelectedBackgroundId(), QString());
}

// Only a core application is created, so this test needs no display.
QTEST_GUILESS_MAIN(TestBackgroundListModel)
#include "tst_background_list_model.moc"
