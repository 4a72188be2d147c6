// The layer list: rows over LayerInfo objects the model never owns, lookups by id (first row
// wins with repeated ids), the z-order move, and what a refused call leaves alone.
#include "layers/LayerListModel.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

namespace {
// Owns the layers on behalf of a test, because the model only keeps pointers. The tests declare it
// before the model, so it is destroyed after the model and no row outlives its object.
struct Layers
{
    std::vector<std::unique_ptr<LayerInfo>> owned;

    LayerInfo *make(const QString &id, int zIndex = 0)
    {
        // The objects live on the heap, so pointers handed out earlier stay valid when the vector
        // grows.
        owned.push_back(std::make_unique<LayerInfo>(id, LayerInfo::LayerType_Screen));
        owned.back()->setZIndex(zIndex);
        return owned.back().get();
    }
};

// Reads the ids through data(), as a view would, so it shows the row order the model presents and
// not the order of creation.
QStringList order(const LayerListModel &model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.data(model.index(row), LayerListModel::LayerIdRole).toString();
    return ids;
}
} // namespace

class TestLayerListModel : public QObject
{
    Q_OBJECT

private slots:
    void rowsAndRoles();
    void lookupsWithRepeatedIds();
    void refusedCallsChangeNothing();
    void changeLayerZIndex_data();
    void changeLayerZIndex();
    void writingTheListHasNoRowSignals();
};

void TestLayerListModel::rowsAndRoles()
{
    Layers layers;
    LayerListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // The fields get values that differ from one another where their types allow it, so a role
    // that returns its neighbour's field shows up below.
    LayerInfo *layer = layers.make(QStringLiteral("layer_1"), 3);
    layer->setLayerType(LayerInfo::LayerType_Camera);
    layer->setLayerName(QStringLiteral("摄像头"));
    layer->setIsVisible(false);
    layer->setOpacity(0.25);
    layer->setGeometry(QRectF(0.7, 0.7, 0.3, 0.3));
    layer->setAnchor(QPointF(0.1, 0.2));
    layer->setRotation(90);
    QVERIFY(model.addLayer(layer));

    const QModelIndex row = model.index(0);
    // The numbers are written out to pin the role values, which run from 257 to 265; comparing
    // through the enum would hide a shift.
    QCOMPARE(model.data(row, 257).toString(), QStringLiteral("layer_1"));
    QCOMPARE(model.data(row, 258).toInt(), 1);
    QCOMPARE(model.data(row, 259).toString(), QStringLiteral("摄像头"));
    QCOMPARE(model.data(row, 260).toBool(), false);
    QCOMPARE(model.data(row, 261).toDouble(), 0.25);
    QCOMPARE(model.data(row, 262).toInt(), 3);
    QCOMPARE(model.data(row, 263).toRectF(), QRectF(0.7, 0.7, 0.3, 0.3));
    QCOMPARE(model.data(row, 264).toPointF(), QPointF(0.1, 0.2));
    QCOMPARE(model.data(row, 265).toDouble(), 90.0);
    // Read at the time of the call, not copied at insertion.
    layer->setOpacity(0.5);
    QCOMPARE(model.data(row, LayerListModel::LayerOpacityRole).toDouble(), 0.5);

    // One past the last role. Unknown roles, the standard display role and invalid indexes all
    // give an invalid QVariant.
    QVERIFY(!model.data(row, 266).isValid());
    QVERIFY(!model.data(row, Qt::DisplayRole).isValid());
    QVERIFY(!model.data(model.index(-1), 257).isValid());
    QVERIFY(!model.data(QModelIndex(), 257).isValid());

    const QHash<int, QByteArray> names = model.roleNames();
    QCOMPARE(names.size(), 9);
    QCOMPARE(names.value(257), QByteArray("layerId"));
    QCOMPARE(names.value(260), QByteArray("layerVisible"));
    QCOMPARE(names.value(265), QByteArray("layerRotation"));
    // Read through the property system, which is the way QML reaches the count.
    QCOMPARE(model.property("layerCount").toInt(), 1);
}

void TestLayerListModel::lookupsWithRepeatedIds()
{
    Layers layers;
    LayerListModel model;
    // Three separate objects share one id, so the pointer comparisons below tell which row a call
    // really touched.
    LayerInfo *first = layers.make(QStringLiteral("same"));
    LayerInfo *second = layers.make(QStringLiteral("same"));
    LayerInfo *replacement = layers.make(QStringLiteral("same"));
    QVERIFY(model.addLayer(first));
    // A repeated id is accepted here; the lookups settle it by taking the first row.
    QVERIFY(model.addLayer(second));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.getLayer(QStringLiteral("same")), first);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Puts the given pointer in the place of the first row with the same id; the old object is not
    // written to, and the second row stays as it was.
    QVERIFY(model.updateLayer(replacement));
    QCOMPARE(model.layerInfoAt(0), replacement);
    QCOMPARE(model.layerInfoAt(1), second);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
    // In Qt an empty role list means that any role may have changed, which fits a row whose whole
    // object was exchanged.
    QVERIFY(changed.at(0).at(2).value<QList<int>>().isEmpty());

    // The replacement stands at row 0 by now, so it is the one removeLayer() takes out of the
    // list.
    QPointer<LayerInfo> removed = replacement;
    QVERIFY(model.removeLayer(QStringLiteral("same")));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.layerInfoAt(0), second);
    // The model never deletes a layer object.
    QVERIFY(!removed.isNull());
    QCOMPARE(removed->layerId(), QStringLiteral("same"));
    QVERIFY(!first->parent());
}

void TestLayerListModel::refusedCallsChangeNothing()
{
    Layers layers;
    LayerListModel model;
    QVERIFY(model.addLayer(layers.make(QStringLiteral("a"))));
    // The spies are attached after the one accepted layer, so any signal they count comes from a
    // refused call.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    QVERIFY(!model.addLayer(nullptr));
    // A layer without an id could not be looked up, and it is refused.
    QVERIFY(!model.addLayer(layers.make(QString())));
    QVERIFY(!model.removeLayer(QString()));
    QVERIFY(!model.removeLayer(QStringLiteral("missing")));
    // Ids are compared with case: the stored one is "a".
    QVERIFY(!model.removeLayer(QStringLiteral("A")));
    QVERIFY(!model.updateLayer(nullptr));
    // A valid layer whose id is not in the list: updateLayer() does not add it.
    LayerInfo *stranger = layers.make(QStringLiteral("missing"));
    QVERIFY(!model.updateLayer(stranger));
    QVERIFY(!model.getLayer(QString()));
    QVERIFY(!model.getLayer(QStringLiteral("missing")));
    QVERIFY(!model.layerInfoAt(-1));
    // Row 1 equals the row count, the first position past the end.
    QVERIFY(!model.layerInfoAt(1));

    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(removed.size(), 0);
    QCOMPARE(changed.size(), 0);
}

void TestLayerListModel::changeLayerZIndex_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("expectedOrder");
    QTest::addColumn<QList<int>>("expectedZ"); // zIndex of A, B, C, ... by id
    QTest::addColumn<int>("moves");

    const QStringList five {"A", "B", "C", "D", "E"};
    // C goes from row 2 to row 0 and the rows between shift down. Only two z values are exchanged,
    // those of C and of A, which stood at the target: A gets 2, C gets 0, and B keeps 1.
    QTest::newRow("towards the start") << five << 2 << 0 << true << QStringList {"C", "A", "B", "D", "E"}
                                       << QList<int> {2, 1, 0, 3, 4} << 1;
    // The same exchange in the other direction: A moves to row 2, where C stood, so A gets 2 and C
    // gets 0, while B moves up a row and keeps 1.
    QTest::newRow("towards the end") << QStringList {"A", "B", "C", "D"} << 0 << 2 << true
                                     << QStringList {"B", "C", "A", "D"} << QList<int> {2, 1, 0, 3} << 1;
    // Counts as a success, but sends neither a move nor a z signal.
    QTest::newRow("to itself") << five << 1 << 1 << true << five << QList<int> {0, 1, 2, 3, 4} << 0;
    // The target is not clamped to the last row; the call fails and changes nothing.
    QTest::newRow("target past the end") << QStringList {"A", "B", "C"} << 0 << 5 << false
                                         << QStringList {"A", "B", "C"} << QList<int> {0, 1, 2} << 0;
    QTest::newRow("negative source") << QStringList {"A", "B", "C"} << -1 << 1 << false
                                     << QStringList {"A", "B", "C"} << QList<int> {0, 1, 2} << 0;
}

void TestLayerListModel::changeLayerZIndex()
{
    QFETCH(QStringList, ids);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, result);
    QFETCH(QStringList, expectedOrder);
    QFETCH(QList<int>, expectedZ);
    QFETCH(int, moves);

    Layers layers;
    LayerListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<LayerInfo *> byId;
    for (int i = 0; i < ids.size(); ++i) {
        // Each layer starts with a z value equal to its row. The signal check below relies on this
        // when it takes an expected value of i to mean "unchanged".
        byId << layers.make(ids.at(i), i);
        model.addLayer(byId.last());
    }
    // A QSignalSpy cannot be copied, so the list holds shared pointers. They are attached after
    // the setup and miss the initial z values.
    QList<std::shared_ptr<QSignalSpy>> zSpies;
    for (LayerInfo *layer : byId)
        zSpies << std::make_shared<QSignalSpy>(layer, &LayerInfo::zIndexChanged);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);

    QCOMPARE(model.changeLayerZIndex(from, to), result);
    QCOMPARE(order(model), expectedOrder);
    for (int i = 0; i < byId.size(); ++i) {
        QCOMPARE(byId.at(i)->zIndex(), expectedZ.at(i));
        // A signal only where the value changed.
        QCOMPARE(zSpies.at(i)->size(), expectedZ.at(i) == i ? 0 : 1);
    }
    // A move is sent as one rowsMoved, not as a removal followed by an insertion.
    QCOMPARE(moved.size(), moves);
}

void TestLayerListModel::writingTheListHasNoRowSignals()
{
    Layers layers;
    LayerListModel model;
    LayerInfo *a = layers.make(QStringLiteral("a"));
    LayerInfo *b = layers.make(QStringLiteral("b"));
    QSignalSpy listChanged(&model, &LayerListModel::layersChanged);
    QSignalSpy countChanged(&model, &LayerListModel::layerCountChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    QVERIFY(model.setProperty("layers", QVariant::fromValue(QList<LayerInfo *> {a, b})));
    QCOMPARE(listChanged.size(), 1);
    QCOMPARE(model.layerCount(), 2);
    // Writing an equal list is no change and sends no signal.
    model.setLayers({a, b});
    QCOMPARE(listChanged.size(), 1);
    // The same two pointers in another order do count as a change.
    model.setLayers({b, a});
    QCOMPARE(listChanged.size(), 2);

    // Row operations keep to the model's own row notifications.
    QVERIFY(model.addLayer(layers.make(QStringLiteral("c"))));
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(listChanged.size(), 2);
    // The count went from 0 to 2 to 3 without its own signal, and there was no model reset either:
    // a list write is announced by layersChanged alone, an inserted row by rowsInserted alone.
    QCOMPARE(countChanged.size(), 0);
    QCOMPARE(reset.size(), 0);
}

QTEST_GUILESS_MAIN(TestLayerListModel)
#include "tst_layer_list_model.moc"
