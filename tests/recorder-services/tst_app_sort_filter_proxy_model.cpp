// The recorder's sort proxy: sorting by role name, row mapping, and the wildcard that filters
// nothing. Built from QML through the module "OrvaneRecordUI", as the window chooser does.
#include "models/AppSortFilterProxyModel.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <memory>

namespace {
// The distance from Qt::UserRole (256) is the column the sort test expects: 257 - 256 = 1 and 260
// - 256 = 4.
constexpr int kNameRole = Qt::UserRole + 1;  // 257
constexpr int kPidRole = Qt::UserRole + 4;   // 260

// Rows of applications over five columns; column 1 holds the names.
class AppTable : public QStandardItemModel
{
public:
    // Five columns, 0 to 4, so that the highest role, 260, still has a column to land on.
    explicit AppTable(const QStringList &names)
        : QStandardItemModel(int(names.size()), 5)
    {
        for (int row = 0; row < names.size(); ++row) {
            // Written with the default edit role, which QStandardItem shares with the display
            // role, so both column() and a sort by Qt::DisplayRole read it.
            setData(index(row, 0), names.at(row));
            setData(index(row, 1), names.at(row));
            // Falls as the row rises (1000, 999, 998), so ordering by this column would reverse
            // the rows.
            setData(index(row, 4), 1000 - row);
        }
    }
    // The sort is asked for by these names. "display" is there as a name whose role lies below
    // Qt::UserRole and so has no column of its own.
    QHash<int, QByteArray> roleNames() const override
    {
        return {{Qt::DisplayRole, "display"}, {kNameRole, "name"}, {kPidRole, "pid"}};
    }
};

// Reads through the given model's own indexes, so a proxy yields its sorted order and not that of
// the source.
QStringList column(const QAbstractItemModel &model, int columnNumber)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.index(row, columnNumber).data().toString();
    return values;
}
} // namespace

class TestAppSortFilterProxyModel : public QObject
{
    Q_OBJECT
private slots:
    void createdFromQml()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The wildcard is set in the QML text to prove that the property can be written while the
        // object is being created.
        component.setData("import OrvaneRecordUI 1.0\nAppSortFilterProxyModel { wildcard: \"x\" }", QUrl());
        std::unique_ptr<QObject> object(component.create());
        // create() returns null when the module or type cannot be resolved; the component's error
        // text then becomes the failure message.
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *proxy = qobject_cast<AppSortFilterProxyModel *>(object.get());
        QVERIFY(proxy);
        QCOMPARE(proxy->wildcard(), QStringLiteral("x"));
        QCOMPARE(proxy->filterCaseSensitivity(), Qt::CaseInsensitive);
    }

    // The rows that find no column ask for ascending order and expect descending, together with
    // column -1 and Qt::InitialSortOrderRole. The order asked for must therefore have no effect in
    // them.
    void setSort_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("expectedOrder");
        const int asc = Qt::AscendingOrder;
        const int desc = Qt::DescendingOrder;
        const int initial = Qt::InitialSortOrderRole;
        QTest::newRow("empty name, whatever the order") << QString() << asc << -1 << initial << desc;
        QTest::newRow("role 257 -> column 1") << "name" << desc << 1 << int(Qt::DisplayRole) << desc;
        QTest::newRow("role 260 -> column 4") << "pid" << asc << 4 << int(Qt::DisplayRole) << asc;
        QTest::newRow("a role of Qt's own") << "display" << asc << -1 << initial << desc;
        // Differs from "name" only in its capital, so this row holds the role lookup to exact
        // case.
        QTest::newRow("no role by that name") << "Name" << asc << -1 << initial << desc;
    }

    void setSort()
    {
        QFETCH(QString, name);
        QFETCH(int, order);
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(int, expectedOrder);
        // One row is enough, as only the proxy's sort settings are compared and not the resulting
        // order.
        AppTable table({QStringLiteral("b")});
        AppSortFilterProxyModel proxy;
        proxy.setModel(&table);
        proxy.setSort(name, Qt::SortOrder(order));
        QCOMPARE(proxy.sortColumn(), column);
        QCOMPARE(proxy.sortRole(), role);
        QCOMPARE(int(proxy.sortOrder()), expectedOrder);
    }

    void sortsTextsAsReadAndMapsRowsBack()
    {
        // Chosen to tell sort rules apart. By character code "Beta" would come before "alpha" and
        // "item10" before "item9"; the expected order needs case set aside and digits compared as
        // numbers.
        AppTable table({QStringLiteral("item10"), QStringLiteral("Beta"), QStringLiteral("item9"),
                        QStringLiteral("alpha")});
        AppSortFilterProxyModel proxy;
        // Attached before the model is set, so the tester also checks the signals the proxy sends
        // while it takes the model and sorts.
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        proxy.setModel(&table);
        proxy.setSort(QStringLiteral("name"));
        QCOMPARE(column(proxy, 1),
                 (QStringList{QStringLiteral("alpha"), QStringLiteral("Beta"), QStringLiteral("item9"),
                              QStringLiteral("item10")}));
        // Proxy row 0 is "alpha", which is source row 3, and proxy row 3 is "item10", source row
        // 0. Rows outside 0 to 3 map to -1.
        QCOMPARE(proxy.getGlobalCurrentIndex(0), 3);
        QCOMPARE(proxy.getGlobalCurrentIndex(3), 0);
        QCOMPARE(proxy.getGlobalCurrentIndex(5), -1);
        QCOMPARE(proxy.getGlobalCurrentIndex(-1), -1);
    }

    void setSortWithoutModelDoesNothing()
    {
        AppTable table({QStringLiteral("b"), QStringLiteral("a")});
        AppSortFilterProxyModel proxy;
        // The base class's setter, used instead of setModel(): the proxy has rows, but setSort()
        // must leave the role and column at Qt's defaults, even for the empty name that otherwise
        // changes the role.
        proxy.setSourceModel(&table);
        proxy.setSort(QString());
        proxy.setSort(QStringLiteral("name"), Qt::DescendingOrder);
        QCOMPARE(proxy.sortRole(), int(Qt::DisplayRole));
        QCOMPARE(proxy.sortColumn(), -1);
    }

    void nullModelIsIgnored()
    {
        AppTable table({QStringLiteral("a")});
        AppSortFilterProxyModel proxy;
        QSignalSpy changes(&proxy, &AppSortFilterProxyModel::modelChanged);
        proxy.setModel(&table);
        proxy.setModel(&table);
        proxy.setModel(nullptr);
        // Three calls, one signal: neither the same model again nor null counts as a change, and
        // null leaves the first model in place.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(proxy.model(), &table);
        QCOMPARE(proxy.sourceModel(), &table);
    }

    void wildcardFiltersNothing()
    {
        AppTable table({QStringLiteral("Firefox"), QStringLiteral("Terminal"), QStringLiteral("Files")});
        AppSortFilterProxyModel proxy;
        proxy.setModel(&table);
        QSignalSpy changes(&proxy, &AppSortFilterProxyModel::wildcardChanged);
        for (const char *text : {"term", "term", "zzz", ""})
            proxy.setWildcard(QString::fromLatin1(text));
        // Four calls, three changes: the second "term" equals the first, while the empty text
        // differs from "zzz" and counts.
        QCOMPARE(changes.size(), 3);
        proxy.setWildcard(QStringLiteral("nothing matches this"));
        // None of the names contains the text, yet all three rows remain.
        QCOMPARE(proxy.rowCount(), 3);
    }
};

QTEST_MAIN(TestAppSortFilterProxyModel)
#include "tst_app_sort_filter_proxy_model.moc"
