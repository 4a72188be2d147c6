// The window picker's models: windows grouped into application rows, the application
// selection narrowing the grid and surviving regroupings, the ownership rules of add and update,
// and the images kept in the image provider.
#include "images/OrvaneImageProvider.h"
#include "values/ProcessInfo.h"
#include "values/WindowInfo.h"
#include "windows/ProcessListModel.h"
#include "windows/WindowListModel.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Feeds heap-made windows into a window list model and reads back both that model and the process
// list model it holds. Windows enter, change and leave through the window model. The process model
// regroups them by process name, and its selection decides which rows the grid shows. The helpers
// turn the rows into plain strings and handles, so one comparison covers order and content. Each
// test builds its own CheckedModels, whose testers check the model signals throughout. Images
// travel separately, through a provider that must exist before a window receives its pictures.
WindowInfo *window(qlonglong hwnd, const QString &process, const QString &title = QString())
{
    auto *info = new WindowInfo;
    info->setHwnd(hwnd);
    info->setProcessName(process);
    // An empty title is replaced, so handle 1 gets "window 1".
    info->setTitle(title.isEmpty() ? QStringLiteral("window %1").arg(hwnd) : title);
    return info;
}

// One string per row lets a single comparison check order, name and count: windows 1 and 3 of
// "chrome" give "chrome (2)".
QStringList processRows(const ProcessListModel *model)
{
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row);
        rows << QStringLiteral("%1 (%2)")
                    .arg(index.data(ProcessListModel::ProcessNameRole).toString())
                    .arg(index.data(ProcessListModel::WindowCountRole).toInt());
    }
    return rows;
}

// Goes through the rows and not through windows(), so the result holds what the current selection
// lets through.
QList<qlonglong> grid(const WindowListModel *model)
{
    QList<qlonglong> handles;
    for (int row = 0; row < model->rowCount(); ++row)
        handles << model->index(row).data(WindowListModel::WindowIdRole).toLongLong();
    return handles;
}

// A window model checked by QAbstractItemModelTester, as are its application rows.
struct CheckedModels
{
    // Declared first: the testers need it constructed, and as members are destroyed in reverse
    // order they go before the models they watch.
    WindowListModel windows;
    QAbstractItemModelTester windowTester {&windows, QAbstractItemModelTester::FailureReportingMode::QtTest};
    QAbstractItemModelTester processTester {windows.processListModel(),
                                            QAbstractItemModelTester::FailureReportingMode::QtTest};
    ProcessListModel *processes() const { return windows.processListModel(); }
};
} // namespace

class TestWindowModels : public QObject
{
    Q_OBJECT

private slots:
    void groupsWindowsByProcess();
    void selectingAnApplicationNarrowsTheGrid();
    void selectionSurvivesRegrouping();
    void selectionClearedWhenItsApplicationIsGone_data();
    void selectionClearedWhenItsApplicationIsGone();
    void addAndUpdateOwnership();
    void imagesLiveInTheProvider();
};

void TestWindowModels::groupsWindowsByProcess()
{
    CheckedModels m;
    QSignalSpy total(&m.windows, &WindowListModel::totalWindowCountChanged);
    QVERIFY(m.windows.addWindow(window(1, QStringLiteral("chrome"))));
    QVERIFY(m.windows.addWindow(window(2, QStringLiteral("Code"))));
    QVERIFY(m.windows.addWindow(window(3, QStringLiteral("chrome"))));
    QVERIFY(m.windows.addWindow(window(4, QString())));
    QVERIFY(m.windows.addWindow(window(5, QStringLiteral("Chrome"))));
    // One signal for each add, the window without a process name included.
    QCOMPARE(total.count(), 5);
    QCOMPARE(m.windows.totalWindowCount(), 5);
    // Code-unit order: upper case first; an empty name joins no row.
    QCOMPARE(processRows(m.processes()), (QStringList {"Chrome (1)", "Code (1)", "chrome (2)"}));
    // A row takes its icon from its first window: "chrome" holds 1 and 3, and the address names 1.
    QCOMPARE(m.processes()->index(2).data(ProcessListModel::ProcessIconRole).toString(),
             QStringLiteral("image://orvane/icon/1"));
    // Without a selection the grid keeps the order of adding, and window 4 is shown though it has
    // no application row.
    QCOMPARE(grid(&m.windows), (QList<qlonglong> {1, 2, 3, 4, 5}));
    const QModelIndex first = m.windows.index(0);
    QCOMPARE(first.data(WindowListModel::WindowThumbnailRole).toString(), QStringLiteral("image://orvane/thumbnail/1"));
    QCOMPARE(first.data(WindowListModel::WindowNameRole).toString(), QStringLiteral("window 1"));
    QVERIFY(!m.windows.index(0).data(Qt::DisplayRole).isValid());

    m.windows.clear();
    QCOMPARE(m.windows.rowCount(), 0);
    QCOMPARE(m.processes()->rowCount(), 0);
    // Emptied so that only the second clear is counted; clearing an empty model must stay silent.
    total.clear();
    m.windows.clear();
    QCOMPARE(total.count(), 0);
}

void TestWindowModels::selectingAnApplicationNarrowsTheGrid()
{
    CheckedModels m;
    for (const auto &[hwnd, name] : QList<QPair<int, QString>> {{1, "chrome"}, {2, "Code"}, {3, "chrome"}, {4, ""}})
        m.windows.addWindow(window(hwnd, name));
    QSignalSpy named(m.processes(), &ProcessListModel::selectedProcessNameChanged);
    QSignalSpy changed(m.processes(), &QAbstractItemModel::dataChanged);

    // The rows are "Code", then "chrome", so row 0 leaves only window 2.
    m.processes()->selectProcess(0);
    QCOMPARE(grid(&m.windows), (QList<qlonglong> {2}));
    changed.clear();
    named.clear();
    m.processes()->selectProcess(1);
    QCOMPARE(named.count(), 1);
    // One signal for the row that loses the selection, then one for the row that gains it. A
    // single signal spanning both rows would fail here.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
    QCOMPARE(changed.at(1).at(0).toModelIndex().row(), 1);
    QCOMPARE(changed.at(1).at(2).value<QList<int>>(), QList<int> {ProcessListModel::IsSelectedRole});
    QCOMPARE(m.processes()->selectedProcessName(), QStringLiteral("chrome"));
    QCOMPARE(grid(&m.windows), (QList<qlonglong> {1, 3}));

    // Selecting the selected row again neither toggles it nor announces a new name.
    m.processes()->selectProcess(1);
    QCOMPARE(named.count(), 1);

    // With the filter gone window 4 comes back too, which no application row could bring into the
    // grid.
    m.processes()->clearSelection();
    QCOMPARE(m.processes()->selectedProcessName(), QString());
    QCOMPARE(grid(&m.windows), (QList<qlonglong> {1, 2, 3, 4}));
}

void TestWindowModels::selectionSurvivesRegrouping()
{
    CheckedModels m;
    m.windows.addWindow(window(1, QStringLiteral("A")));
    m.windows.addWindow(window(2, QStringLiteral("B")));
    m.windows.addWindow(window(3, QStringLiteral("B")));
    m.windows.addWindow(window(4, QStringLiteral("C")));
    m.processes()->selectProcess(1);
    // Made after the selection, so it counts only what the regrouping sends.
    QSignalSpy named(m.processes(), &ProcessListModel::selectedProcessNameChanged);

    // B moves from row 1 to row 0 and stays the selected application.
    QVERIFY(m.windows.removeWindow(1));
    QCOMPARE(processRows(m.processes()), (QStringList {"B (2)", "C (1)"}));
    QCOMPARE(m.processes()->selectedIndex(), 0);
    QCOMPARE(m.processes()->selectedProcessName(), QStringLiteral("B"));
    QVERIFY(m.processes()->processAt(0)->isSelected());
    QVERIFY(!m.processes()->processAt(1)->isSelected());
    // The name signal comes once although the name reads "B" before and after the move.
    QCOMPARE(named.count(), 1);
    QCOMPARE(grid(&m.windows), (QList<qlonglong> {2, 3}));

    // One of its two windows goes: still selected, with one window.
    QVERIFY(m.windows.removeWindow(2));
    QCOMPARE(processRows(m.processes()), (QStringList {"B (1)", "C (1)"}));
    QCOMPARE(m.processes()->selectedProcessName(), QStringLiteral("B"));
    QCOMPARE(grid(&m.windows), (QList<qlonglong> {3}));
    QVERIFY(!m.windows.removeWindow(99));
}

// Two ways to empty B's group: its window leaves the model, or it takes the name "A" and joins
// that row.
void TestWindowModels::selectionClearedWhenItsApplicationIsGone_data()
{
    QTest::addColumn<bool>("byRename");
    QTest::newRow("its last window removed") << false;
    QTest::newRow("its last window renamed") << true;
}

void TestWindowModels::selectionClearedWhenItsApplicationIsGone()
{
    QFETCH(bool, byRename);
    CheckedModels m;
    m.windows.addWindow(window(1, QStringLiteral("A")));
    m.windows.addWindow(window(2, QStringLiteral("B")));
    m.windows.addWindow(window(3, QStringLiteral("C")));
    m.processes()->selectProcess(1);
    QSignalSpy named(m.processes(), &ProcessListModel::selectedProcessNameChanged);
    if (byRename)
        QVERIFY(m.windows.updateWindow(window(2, QStringLiteral("A"))));
    else
        QVERIFY(m.windows.removeWindow(2));
    // C now stands in B's row; it must not become the selection.
    QCOMPARE(m.processes()->selectedIndex(), -1);
    QCOMPARE(m.processes()->selectedProcessName(), QString());
    for (int row = 0; row < m.processes()->rowCount(); ++row)
        QVERIFY(!m.processes()->processAt(row)->isSelected());
    // A lower bound only: the test does not fix how many signals the way to an empty name takes.
    QVERIFY(named.count() >= 1);
    // No selection means the whole grid: three windows after the rename, two after the removal.
    QCOMPARE(grid(&m.windows).size(), byRename ? 3 : 2);
}

void TestWindowModels::addAndUpdateOwnership()
{
    CheckedModels m;
    // A QPointer turns null when its object is deleted, which is how this test tells who owns a
    // window after each call.
    QPointer<WindowInfo> held = window(7, QStringLiteral("app"), QStringLiteral("old"));
    QVERIFY(m.windows.addWindow(held));
    m.windows.addWindow(window(8, QStringLiteral("other")));

    QPointer<WindowInfo> duplicate = window(7, QStringLiteral("app"));
    // Handle 7 is already held. A refused add leaves the object to the caller, who deletes it
    // below.
    QVERIFY(!m.windows.addWindow(duplicate));
    QVERIFY(duplicate);
    QCOMPARE(m.windows.totalWindowCount(), 2);
    delete duplicate;
    QVERIFY(!m.windows.addWindow(nullptr));

    QSignalSpy resets(&m.windows, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&m.windows, &QAbstractItemModel::dataChanged);
    QSignalSpy thumbnail(held.data(), &WindowInfo::thumbnailChanged);
    QPointer<WindowInfo> fresh = window(7, QStringLiteral("app"), QStringLiteral("new"));
    QVERIFY(m.windows.updateWindow(fresh));
    // The accepted update consumes its argument. No event loop runs in between, so a deferred
    // deletion would not pass here.
    QVERIFY(!fresh);
    // The new values go into the object already held, so pointers to it stay valid after an
    // update.
    QVERIFY(held);
    QCOMPARE(held->title(), QStringLiteral("new"));
    QCOMPARE(m.windows.windows().first(), held.data());
    // The process name is unchanged, so one dataChanged for row 0 is enough and views keep their
    // state.
    QCOMPARE(resets.count(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 0);
    // Sent although neither window was given an image.
    QCOMPARE(thumbnail.count(), 1);

    QPointer<WindowInfo> unknown = window(99, QStringLiteral("app"));
    // An unknown handle is not added as a new window, and the argument stays with the caller.
    QVERIFY(!m.windows.updateWindow(unknown));
    QVERIFY(unknown);
    delete unknown;
}

void TestWindowModels::imagesLiveInTheProvider()
{
    // Made before the images are set: the window is never handed the provider, so it has to be
    // there already.
    auto *provider = new OrvaneImageProvider;
    QImage snapshot(40, 20, QImage::Format_RGB32);
    snapshot.fill(Qt::green);
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    {
        // The inner scope destroys these models while the provider still exists.
        CheckedModels m;
        WindowInfo *info = window(42, QStringLiteral("app"));
        info->setThumbnail(snapshot);
        info->setIcon(icon);
        m.windows.addWindow(info);
        QSize size;
        QCOMPARE(provider->requestImage(QStringLiteral("thumbnail/42"), &size, QSize()), snapshot);
        QCOMPARE(provider->requestImage(QStringLiteral("icon/42"), &size, QSize()), icon);
        QVERIFY(m.windows.removeWindow(42));
        // Removing the window also drops its picture; an id without a picture gives a null image.
        QVERIFY(provider->requestImage(QStringLiteral("thumbnail/42"), &size, QSize()).isNull());
        // Still held when the scope ends, so the models are also destroyed with a window inside.
        m.windows.addWindow(window(43, QStringLiteral("app")));
    }
    delete provider;
    // Without a provider the models go on without pictures.
    CheckedModels m;
    QVERIFY(m.windows.addWindow(window(1, QStringLiteral("app"))));
    QCOMPARE(m.windows.rowCount(), 1);
}

QTEST_MAIN(TestWindowModels)

#include "tst_window_models.moc"
