// The device list models: keys, selection rules, ownership, signal order, roles read from QML.
#include "values/AudioAppInfo.h"
#include "values/AudioDeviceInfo.h"
#include "devices/AudioAppSourceListModel.h"
#include "devices/AudioOutputDeviceListModel.h"
#include "devices/CameraListModel.h"
#include "devices/MicrophoneListModel.h"
#include "devices/ScreenListModel.h"
#include "values/CameraInfo.h"
#include "values/NaroScreenInfo.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>

namespace {
// The name is the id in upper case, so a test can tell the two fields apart. The object has no
// parent: a model that accepts it takes it over, while after a refused add the test must delete
// it.
AudioDeviceInfo *device(const QString &id, bool isDefault = false, bool loopback = false)
{
    auto *info = new AudioDeviceInfo;
    info->setValues(id, id.toUpper(), isDefault, loopback);
    return info;
}

// Without a session the id is built from the pid, such as process_100 for 100. Passing a session
// gives two items the same pid under different session ids.
AudioAppInfo *app(uint pid, const QString &session = QString())
{
    auto *info = new AudioAppInfo;
    info->setValues(session.isEmpty() ? QStringLiteral("process_%1").arg(pid) : session, QStringLiteral("App %1").arg(pid),
                    QStringLiteral("app%1").arg(pid), pid, QStringLiteral("icon%1").arg(pid));
    return info;
}

// The signals of a model in the order they come; dataChanged with its rows and roles.
struct SignalLog
{
    QStringList lines;
    // Receiver of every connection made here. Being declared after lines, it is destroyed first,
    // which cuts the connections before the list they write to is gone. A log that dies before its
    // model thus hears nothing of the model's destruction.
    QObject context;

    explicit SignalLog(QAbstractItemModel *model)
    {
        QObject::connect(model, &QAbstractItemModel::dataChanged, &context,
                         [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                             // Roles are logged as numbers, so a change of row 1 with role 261
                             // reads "data 1-1 {261}". An altered role value or a wider row range
                             // then fails the comparison.
                             QStringList r;
                             for (int role : roles)
                                 r << QString::number(role);
                             lines << QStringLiteral("data %1-%2 {%3}").arg(from.row()).arg(to.row()).arg(r.join(','));
                         });
    }
    // Takes signals without arguments, declared in Model itself. The line is added at the moment
    // of emission, so its place among the dataChanged lines shows the true order.
    template<typename Model>
    void watch(Model *model, void (Model::*signal)(), const QString &name)
    {
        QObject::connect(model, signal, &context, [this, name] { lines << name; });
    }
    // Returns the lines so far and empties the log, so each comparison sees only what happened
    // since the previous take().
    QStringList take() { return std::exchange(lines, {}); }
};

void watchDevices(SignalLog &log, AudioDeviceListModel *model)
{
    log.watch(model, &AudioDeviceListModel::selectedIndexChanged, QStringLiteral("index"));
    log.watch(model, &AudioDeviceListModel::selectedDeviceIdChanged, QStringLiteral("id"));
}

void watchApps(SignalLog &log, AudioAppSourceListModel *model)
{
    log.watch(model, &AudioAppSourceListModel::selectedCountChanged, QStringLiteral("count"));
    log.watch(model, &AudioAppSourceListModel::selectedSessionIdsChanged, QStringLiteral("sessions"));
    log.watch(model, &AudioAppSourceListModel::selectedProcessIdsChanged, QStringLiteral("pids"));
    log.watch(model, &AudioAppSourceListModel::selectionChanged, QStringLiteral("selection"));
}

// The order in which one change of an application's check is announced. It follows the dataChanged
// line of the row concerned.
const QStringList kSelectionSignals{QStringLiteral("count"), QStringLiteral("sessions"), QStringLiteral("pids"),
                                    QStringLiteral("selection")};
} // namespace

class TestDeviceListModels : public QObject
{
    Q_OBJECT

private slots:
    void screensAndCamerasAreKeyedByIndex();
    void defaultDeviceIsSelectedOnArrival();
    void selectionIsClampedAndSignalled();
    void removalMovesTheSelection();
    void clearSignalsTheSelection();
    void rolesDifferBetweenOutputsAndMicrophones();
    void applicationChecksReachViewsAndSelection();
    void selectAllAnnouncesEachRowThenTheWhole();
    void setDataAndFlags();
    void modelsAreReadFromQmlByRoleName();
};

void TestDeviceListModels::screensAndCamerasAreKeyedByIndex()
{
    ScreenListModel screens;
    // Watches the model's signals from here on and fails the test when an insertion, removal or
    // reset breaks the rules of QAbstractItemModel.
    QAbstractItemModelTester screenTester(&screens);
    auto *first = new NaroScreenInfo;
    first->setIndex(0);
    first->setName(QStringLiteral("Screen A"));
    first->setOrientation(Qt::LandscapeOrientation);
    auto *twin = new NaroScreenInfo;
    twin->setIndex(0);
    QVERIFY(screens.addScreen(first));
    // The index is the key: twin also has 0 and is refused, as is a null pointer. Neither attempt
    // adds a row.
    QVERIFY(!screens.addScreen(twin));
    QVERIFY(!screens.addScreen(nullptr));
    QCOMPARE(screens.rowCount(), 1);
    QCOMPARE(first->parent(), nullptr);  // owned but not parented
    QCOMPARE(screens.data(screens.index(0), ScreenListModel::ScreenNameRole).toString(), QStringLiteral("Screen A"));
    QCOMPARE(screens.data(screens.index(0), ScreenListModel::ScreenOrientationRole).toInt(), int(Qt::LandscapeOrientation));
    QVERIFY(!screens.data(screens.index(0), ScreenListModel::ScreenOrientationRole + 1).isValid());
    QVERIFY(!screens.data(screens.index(3), ScreenListModel::ScreenNameRole).isValid());
    // A QPointer turns null when its object is destroyed. No event loop runs between the removal
    // and the check, so the item must be deleted at once and not through deleteLater().
    QPointer<NaroScreenInfo> watched(first);
    // The argument is the screen's own index, not a row. No screen has index 5, so nothing is
    // removed.
    QVERIFY(!screens.removeScreen(5));
    QVERIFY(screens.removeScreen(0));
    QVERIFY(watched.isNull());  // removed items are deleted
    QCOMPARE(twin->parent(), nullptr);  // the refused one is still ours
    delete twin;

    CameraListModel cameras;
    QAbstractItemModelTester cameraTester(&cameras);
    auto *camera = new CameraInfo;
    camera->setIndex(2);
    camera->setDisplayName(QStringLiteral("Cam"));
    QVERIFY(cameras.addCamera(camera));
    // Unlike a screen, an accepted camera becomes a child of its model.
    QCOMPARE(camera->parent(), &cameras);
    // deviceAt() goes by row: the camera with index 2 sits in row 0, and a row past the end gives
    // null.
    QCOMPARE(cameras.deviceAt(0), camera);
    QCOMPARE(cameras.deviceAt(1), nullptr);
    QVERIFY(!cameras.removeCamera(7));
    QCOMPARE(cameras.data(cameras.index(0), CameraListModel::CameraDisplayNameRole).toString(), QStringLiteral("Cam"));
    // The list is flat, so a valid parent index has no rows below it.
    QCOMPARE(cameras.rowCount(cameras.index(0)), 0);
}

void TestDeviceListModels::defaultDeviceIsSelectedOnArrival()
{
    AudioOutputDeviceListModel model;
    QAbstractItemModelTester tester(&model);
    SignalLog log(&model);
    watchDevices(log, &model);

    QVERIFY(model.addDevice(device(QStringLiteral("plain"))));
    // A device that is not the default leaves the selection at -1, even when it is the first to
    // arrive.
    QCOMPARE(model.selectedIndex(), -1);
    log.take();
    QVERIFY(model.addDevice(device(QStringLiteral("speakers"), true)));
    QCOMPARE(model.selectedIndex(), 1);
    QCOMPARE(model.selectedDeviceId(), QStringLiteral("speakers"));
    // 261 is the isSelected role of the output model. There is one data line because no row was
    // selected before, so there is no old row to refresh.
    QCOMPARE(log.take(), (QStringList{QStringLiteral("data 1-1 {261}"), QStringLiteral("index"), QStringLiteral("id")}));
    // Another default does not take over: once a device is selected, later arrivals leave the
    // selection alone and send none of the watched signals.
    QVERIFY(model.addDevice(device(QStringLiteral("other default"), true)));
    QCOMPARE(model.selectedIndex(), 1);
    QCOMPARE(log.take(), QStringList());
    // The id is the key. A refused duplicate gets no parent and remains the caller's to delete.
    AudioDeviceInfo *duplicate = device(QStringLiteral("plain"));
    QVERIFY(!model.addDevice(duplicate));
    QCOMPARE(duplicate->parent(), nullptr);
    delete duplicate;
    QVERIFY(model.addDevice(device(QStringLiteral("Plain"))));  // ids compare case-sensitively
}

void TestDeviceListModels::selectionIsClampedAndSignalled()
{
    MicrophoneListModel model;
    for (const char *id : {"a", "b", "c"})
        model.addDevice(device(QString::fromLatin1(id)));
    SignalLog log(&model);
    watchDevices(log, &model);

    model.selectDevice(2);
    // In the microphone model isSelected is role 260. Row 2 alone is refreshed, as nothing was
    // selected before; choosing the same row again is silent.
    QCOMPARE(log.take(), (QStringList{QStringLiteral("data 2-2 {260}"), QStringLiteral("index"), QStringLiteral("id")}));
    model.selectDevice(2);
    QCOMPARE(log.take(), QStringList());
    // Writing the property takes the same route as selectDevice(). The row losing the selection is
    // refreshed first, then the row gaining it, and only then do the index and id signals follow.
    model.setProperty("selectedIndex", 0);
    QCOMPARE(log.take(), (QStringList{QStringLiteral("data 2-2 {260}"), QStringLiteral("data 0-0 {260}"),
                                      QStringLiteral("index"), QStringLiteral("id")}));
    // Row 7 does not exist, so the selection is cleared to -1 instead of moving to the nearest
    // row. Negative values end the same way; row 1 is selected in between so that -5 has something
    // to clear.
    model.selectDevice(7);
    QCOMPARE(model.selectedIndex(), -1);
    QCOMPARE(model.selectedDeviceId(), QString());
    model.selectDevice(1);
    model.selectDevice(-5);
    QCOMPARE(model.selectedIndex(), -1);
    model.selectDeviceById(QStringLiteral("c"));
    QCOMPARE(model.selectedIndex(), 2);
    // An unknown id leaves the selection as it was, whereas an invalid row clears it.
    model.selectDeviceById(QStringLiteral("none"));
    QCOMPARE(model.selectedIndex(), 2);
}

void TestDeviceListModels::removalMovesTheSelection()
{
    AudioOutputDeviceListModel model;
    QAbstractItemModelTester tester(&model);
    for (const char *id : {"a", "b", "c"})
        model.addDevice(device(QString::fromLatin1(id)));
    model.selectDevice(2);
    SignalLog log(&model);
    watchDevices(log, &model);

    // Removing row 0 moves the selected "c" from row 2 to row 1. The index changes but the device
    // does not, so only the index signal is sent.
    QVERIFY(model.removeDevice(QStringLiteral("a")));
    QCOMPARE(model.selectedIndex(), 1);
    QCOMPARE(model.selectedDeviceId(), QStringLiteral("c"));
    QCOMPARE(log.take(), QStringList{QStringLiteral("index")});
    // When the selected device itself goes, the selection falls to -1 and does not pass to the
    // remaining "b". Both values change, so both signals are sent.
    QVERIFY(model.removeDevice(QStringLiteral("c")));
    QCOMPARE(model.selectedIndex(), -1);
    QCOMPARE(log.take(), (QStringList{QStringLiteral("index"), QStringLiteral("id")}));
    QVERIFY(!model.removeDevice(QStringLiteral("c")));
    QCOMPARE(log.take(), QStringList());
}

void TestDeviceListModels::clearSignalsTheSelection()
{
    MicrophoneListModel model;
    SignalLog log(&model);
    watchDevices(log, &model);
    // Clearing an empty model is silent.
    model.clear();
    QCOMPARE(log.take(), QStringList());
    QPointer<AudioDeviceInfo> item(device(QStringLiteral("mic")));
    model.addDevice(item);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.clear();
    QCOMPARE(reset.count(), 1);
    // The microphone is not a default, so the selection was -1 before the clear too. Clearing a
    // model with rows sends both signals regardless. The log was not emptied after addDevice(), so
    // this also shows that the add sent neither.
    QCOMPARE(log.take(), (QStringList{QStringLiteral("index"), QStringLiteral("id")}));
    QVERIFY(item.isNull());
}

void TestDeviceListModels::rolesDifferBetweenOutputsAndMicrophones()
{
    // Outputs have an extra isLoopback role at 260, which pushes isSelected to 261. Microphones
    // have isSelected at 260 and nothing at 261, so a role number must not be carried from one
    // model to the other.
    AudioOutputDeviceListModel outputs;
    MicrophoneListModel microphones;
    QCOMPARE(outputs.roleNames().value(260), QByteArray("isLoopback"));
    QCOMPARE(outputs.roleNames().value(261), QByteArray("isSelected"));
    QCOMPARE(microphones.roleNames().value(260), QByteArray("isSelected"));
    QVERIFY(!microphones.roleNames().contains(261));
    outputs.addDevice(device(QStringLiteral("sink"), true, true));
    microphones.addDevice(device(QStringLiteral("source"), true));
    QCOMPARE(outputs.data(outputs.index(0), 260).toBool(), true);
    QCOMPARE(outputs.data(outputs.index(0), 261).toBool(), true);
    QCOMPARE(microphones.data(microphones.index(0), 260).toBool(), true);
    QVERIFY(!microphones.data(microphones.index(0), 261).isValid());
    QCOMPARE(outputs.deviceAt(0)->parent(), &outputs);
}

void TestDeviceListModels::applicationChecksReachViewsAndSelection()
{
    AudioAppSourceListModel model;
    QAbstractItemModelTester tester(&model);
    AudioAppInfo *first = app(100);
    QVERIFY(model.addApp(first));
    QVERIFY(model.addApp(app(200)));
    // The session id is new but pid 100 is already listed, and that alone is enough for a refusal.
    AudioAppInfo *samePid = app(100, QStringLiteral("other session"));
    QVERIFY(!model.addApp(samePid));
    delete samePid;
    SignalLog log(&model);
    watchApps(log, &model);
    QSignalSpy itemChanged(first, &AudioAppInfo::isSelectedChanged);

    model.toggleSelection(0);
    QCOMPARE(itemChanged.count(), 1);
    // 262 is the isSelected role here. The item's own signal fires once, then the row is
    // refreshed, then the four selection signals follow.
    QCOMPARE(log.take(), QStringList{QStringLiteral("data 0-0 {262}")} + kSelectionSignals);
    QCOMPARE(model.selectedProcessIds(), QList<quint32>{100});
    model.toggleSelection(0);
    QCOMPARE(log.take(), QStringList{QStringLiteral("data 0-0 {262}")} + kSelectionSignals);
    QCOMPARE(model.selectedCount(), 0);
    // Row 0 is already unchecked and row 9 does not exist, so neither call sends anything.
    model.setSelected(0, false);
    model.toggleSelection(9);
    QCOMPARE(log.take(), QStringList());

    // A check written on the item itself, as QML does, reaches the model too.
    first->setIsSelected(true);
    QCOMPARE(log.take(), QStringList{QStringLiteral("data 0-0 {262}")} + kSelectionSignals);
    model.setSelectedByProcessId(200, true);
    // The ids come in row order.
    QCOMPARE(model.selectedSessionIds(), (QStringList{QStringLiteral("process_100"), QStringLiteral("process_200")}));
    // Removing a checked application also takes it out of the selection, so the count falls from 2
    // to 1.
    QVERIFY(model.removeApp(QStringLiteral("process_100")));
    QCOMPARE(model.selectedCount(), 1);
    QVERIFY(!model.removeApp(QStringLiteral("process_100")));
    log.take();
    model.clear();
    QCOMPARE(model.selectedCount(), 0);
    // Application 200 was still checked, so the clear announces the selection once. There is no
    // data line, since the rows go away instead of changing.
    QCOMPARE(log.take(), kSelectionSignals);
}

void TestDeviceListModels::selectAllAnnouncesEachRowThenTheWhole()
{
    AudioAppSourceListModel model;
    for (uint pid : {1u, 2u, 3u})
        model.addApp(app(pid));
    SignalLog log(&model);
    watchApps(log, &model);
    QList<int> counts;
    // The log's context goes before `counts` does, so the model's final clear reaches neither.
    QObject::connect(&model, &AudioAppSourceListModel::selectedCountChanged, &log.context,
                     [&] { counts << model.selectedCount(); });

    model.selectAll();
    // Each newly checked row brings its own data line and the four selection signals, and one data
    // line for the whole range closes the call: 3 * 5 + 1 = 16 lines.
    QStringList expected;
    for (int row = 0; row < 3; ++row)
        expected << QStringLiteral("data %1-%1 {262}").arg(row) << kSelectionSignals;
    expected << QStringLiteral("data 0-2 {262}");
    QCOMPARE(log.take(), expected);
    // The count is read inside the signal and is already up to date there, rising by one per row.
    // Listeners therefore see the intermediate states, not just the final one.
    QCOMPARE(counts, (QList<int>{1, 2, 3}));
    QCOMPARE(model.selectedSessionIds(),
             (QStringList{QStringLiteral("process_1"), QStringLiteral("process_2"), QStringLiteral("process_3")}));
    model.selectAll();
    // With every row already checked no item changes, so no selection signal is sent, but the
    // range line still is.
    QCOMPARE(log.take(), QStringList{QStringLiteral("data 0-2 {262}")});
    model.deselectAll();
    QCOMPARE(model.selectedCount(), 0);
}

void TestDeviceListModels::setDataAndFlags()
{
    AudioAppSourceListModel model;
    QAbstractItemModelTester tester(&model);
    model.addApp(app(7));
    const QModelIndex row = model.index(0);
    // 49 is ItemIsEnabled (32) + ItemIsUserCheckable (16) + ItemIsSelectable (1). An invalid index
    // has no flags.
    QCOMPARE(int(model.flags(row)), 49);
    QCOMPARE(int(model.flags(QModelIndex())), 0);
    // The check is the one role written here that is accepted; a write to the display name is
    // refused.
    QVERIFY(!model.setData(row, true, AudioAppSourceListModel::DisplayNameRole));
    SignalLog log(&model);
    watchApps(log, &model);
    QVERIFY(model.setData(row, true, AudioAppSourceListModel::IsSelectedRole));
    // The item's own reaction, then the model's repeat (which finds the count unchanged).
    QCOMPARE(log.take(), QStringList{QStringLiteral("data 0-0 {262}")} + kSelectionSignals
                             + QStringList{QStringLiteral("data 0-0 {262}")});
    // Writing the value the row already has returns false, as does the next write, whose sibling
    // index in row 4 is invalid because the model has one row.
    QVERIFY(!model.setData(row, true, AudioAppSourceListModel::IsSelectedRole));
    QVERIFY(!model.setData(model.index(0).siblingAtRow(4), false, AudioAppSourceListModel::IsSelectedRole));
    QCOMPARE(model.data(row, AudioAppSourceListModel::ProcessIdRole).value<quint32>(), 7u);
}

void TestDeviceListModels::modelsAreReadFromQmlByRoleName()
{
    // The models are declared before the engine, so they are destroyed after it and no binding can
    // outlive the model it reads. Likewise root, declared later still, goes before the engine.
    AudioOutputDeviceListModel outputs;
    outputs.addDevice(device(QStringLiteral("first")));
    outputs.addDevice(device(QStringLiteral("second"), true, true));
    AudioAppSourceListModel apps;
    apps.addApp(app(42));

    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("outputs"), &outputs);
    engine.rootContext()->setContextProperty(QStringLiteral("apps"), &apps);
    QQmlComponent component(&engine);
    // Each delegate joins its roles into one text by role name, so a missing or renamed role shows
    // up in the comparison. The texts are bindings and are evaluated again when the model reports
    // a change of the role.
    component.setData(R"(
        import QtQml
        import QtQml.Models
        QtObject {
            property Instantiator rows: Instantiator {
                model: outputs
                delegate: QtObject {
                    property string text: deviceId + "|" + deviceName + "|" + isDefault + "|" + isLoopback + "|" + isSelected
                }
            }
            property Instantiator appRows: Instantiator {
                model: apps
                delegate: QtObject {
                    property string text: sessionId + "|" + displayName + "|" + processName + "|" + processId + "|" + iconPath + "|" + isSelected
                }
            }
            function selectFirst() { outputs.selectedIndex = 0; return outputs.selectedDeviceId }
            function pickApp() { apps.toggleSelection(0); return apps.selectedProcessIds[0] }
        }
    )", QUrl());
    std::unique_ptr<QObject> root(component.create());
    // A QML error gives a null root. Stopping here prints the engine's message and keeps the
    // property reads below from using a null pointer.
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *rows = root->property("rows").value<QObject *>();
    auto *appRows = root->property("appRows").value<QObject *>();
    // objectAt() is called by name, which needs no C++ header for Instantiator. A row without an
    // object yields an empty text, which fails the comparison instead of crashing.
    auto rowText = [](QObject *instantiator, int row) {
        QObject *object = nullptr;
        QMetaObject::invokeMethod(instantiator, "objectAt", Q_RETURN_ARG(QObject *, object), Q_ARG(int, row));
        return object ? object->property("text").toString() : QString();
    };
    QCOMPARE(rowText(rows, 0), QStringLiteral("first|FIRST|false|false|false"));
    // The second device is the default, so it was selected on arrival and its last field is true.
    QCOMPARE(rowText(rows, 1), QStringLiteral("second|SECOND|true|true|true"));
    QCOMPARE(rowText(appRows, 0), QStringLiteral("process_42|App 42|app42|42|icon42|false"));

    // Functions written in QML without type annotations return a QVariant, so the return argument
    // must have that type for the call to match.
    QVariant id;
    QMetaObject::invokeMethod(root.get(), "selectFirst", Q_RETURN_ARG(QVariant, id));
    QCOMPARE(id.toString(), QStringLiteral("first"));
    QCOMPARE(rowText(rows, 0), QStringLiteral("first|FIRST|false|false|true"));  // the binding followed
    // The row that lost the selection must be refreshed too; otherwise its text would still end in
    // true.
    QCOMPARE(rowText(rows, 1), QStringLiteral("second|SECOND|true|true|false"));
    QVariant pid;
    // The toggle and the read happen in one QML call, so the list of process ids must be up to
    // date as soon as toggleSelection() returns.
    QMetaObject::invokeMethod(root.get(), "pickApp", Q_RETURN_ARG(QVariant, pid));
    QCOMPARE(pid.toUInt(), 42u);
    QCOMPARE(rowText(appRows, 0), QStringLiteral("process_42|App 42|app42|42|icon42|true"));
}

QTEST_MAIN(TestDeviceListModels)
#include "tst_device_list_models.moc"
