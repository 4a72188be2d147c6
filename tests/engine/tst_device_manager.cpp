// The device manager on the test environment's sound server and X server: refreshes replace
// rows instead of adding to them, and the ticks of applications that still play survive one.
#include "../audio-capture/PulseTestKit.h"

#include "values/AudioAppInfo.h"
#include "values/AudioDeviceInfo.h"
#include "devices/AudioAppSourceListModel.h"
#include "devices/AudioOutputDeviceListModel.h"
#include "devices/BackgroundListModel.h"
#include "engine/DeviceManager.h"
#include "devices/MicrophoneListModel.h"
#include "devices/ScreenListModel.h"
#include "platform/PlatformLoader.h"
#include "platform/null/NullPlatform.h"
#include "windows/WindowHoverTracker.h"
#include "windows/WindowListModel.h"

#include <QGuiApplication>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Ids in row order, so comparing two of these lists checks count, order and identity at once.
// Works for a model whose deviceAt() gives an object with id(); the result is used without a null
// check, so it must be valid for every row below rowCount().
template<typename Model>
QStringList deviceIds(const Model *model)
{
    QStringList ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids << model->deviceAt(row)->id();
    return ids;
}

// Returns the first row of the process, or -1 when it has none. A refresh can move rows, so the
// tests look the row up again after refreshing instead of keeping the number.
int rowOfProcess(const AudioAppSourceListModel *model, qint64 pid)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row).data(AudioAppSourceListModel::ProcessIdRole).toLongLong() == pid)
            return row;
    }
    return -1;
}
} // namespace

class TestDeviceManager : public QObject
{
    Q_OBJECT

private slots:
    void refreshesKeepOneRowPerDevice();
    void ticksFollowPlayingApplications();
    void backgroundsInNameOrder();
    void nullPlatformHasNoWindows();
};

void TestDeviceManager::refreshesKeepOneRowPerDevice()
{
    DeviceManager manager(nullptr);
    manager.refreshAvailableScreens();
    manager.refreshAvailableAudioOutputDevices();
    manager.refreshAvailableMicrophones();
    // The ids are copied as strings before anything is refreshed again, so they stay usable even
    // if a refresh replaces the device objects.
    const QStringList outputs = deviceIds(manager.audioOutputDeviceListModel());
    const QStringList microphones = deviceIds(manager.microphoneListModel());
    QVERIFY(outputs.contains(QStringLiteral("ci_sink")));
    QVERIFY(!microphones.isEmpty());
    QCOMPARE(manager.screenListModel()->rowCount(), int(QGuiApplication::screens().size()));
    manager.audioOutputDeviceListModel()->selectDeviceById(outputs.last());

    // The outputs get no explicit second refresh: this call is expected to do that work, and its
    // pointers are compared with the rows further down.
    const QList<AudioDeviceInfo *> returned = manager.getAvailableAudioOutputDevices();
    manager.refreshAvailableMicrophones();
    manager.refreshAvailableScreens();
    QCOMPARE(deviceIds(manager.audioOutputDeviceListModel()), outputs);
    // A set drops repeats: the ids a, b, a make a list of 3 but a set of 2. The comparison above
    // cannot show this, since a repeat present in both lists would match.
    QCOMPARE(QSet<QString>(outputs.cbegin(), outputs.cend()).size(), outputs.size());
    QCOMPARE(deviceIds(manager.microphoneListModel()), microphones);
    QCOMPARE(manager.screenListModel()->rowCount(), int(QGuiApplication::screens().size()));
    // The returned objects are the model's rows; the selection fell back to the default device.
    QCOMPARE(returned.size(), outputs.size());
    // Compares the pointers, not the contents. first() has an element because outputs contains
    // ci_sink and the sizes were found equal.
    QCOMPARE(returned.first(), manager.audioOutputDeviceListModel()->deviceAt(0));
    QCOMPARE(manager.audioOutputDeviceListModel()->selectedDeviceId(), QStringLiteral("ci_sink"));
}

void TestDeviceManager::ticksFollowPlayingApplications()
{
    DeviceManager manager(nullptr);
    AudioAppSourceListModel *apps = manager.audioAppSourceListModel();
    std::unique_ptr<QProcess> first = PulseTestKit::playTone(QString(), QStringLiteral("first-player"), 440, 0.2, 60);
    std::unique_ptr<QProcess> second = PulseTestKit::playTone(QString(), QStringLiteral("second-player"), 660, 0.2, 60);
    // Read while the players run, because QProcess reports 0 after the process has ended and the
    // first id is still needed then.
    const qint64 firstPid = first->processId();
    const qint64 secondPid = second->processId();
    // The comma expression refreshes before every poll, as the players need time to appear on the
    // sound server. The inner parentheses keep the macro from taking the comma as an argument
    // separator.
    QTRY_VERIFY_WITH_TIMEOUT((manager.refreshAvailableAudioApps(),
                              rowOfProcess(apps, firstPid) >= 0 && rowOfProcess(apps, secondPid) >= 0),
                             10000);
    apps->setSelected(rowOfProcess(apps, firstPid), true);
    apps->setSelected(rowOfProcess(apps, secondPid), true);

    manager.refreshAvailableAudioApps();
    QCOMPARE(apps->selectedCount(), 2);
    // The count alone would also be 2 if the ticks had moved to other rows, so both are tied to
    // their process ids.
    QVERIFY(apps->index(rowOfProcess(apps, firstPid)).data(AudioAppSourceListModel::IsSelectedRole).toBool());
    QVERIFY(apps->index(rowOfProcess(apps, secondPid)).data(AudioAppSourceListModel::IsSelectedRole).toBool());

    PulseTestKit::stopProcess(first.get());
    QTRY_VERIFY_WITH_TIMEOUT((manager.refreshAvailableAudioApps(), rowOfProcess(apps, firstPid) < 0), 10000);
    // Comparing the whole list shows that the stopped player's tick went with its row while the
    // other outlived the repeated refreshes. The cast matches the model's 32-bit ids to QProcess's
    // 64-bit ones.
    QCOMPARE(apps->selectedProcessIds(), QList<quint32> {quint32(secondPid)});
    PulseTestKit::stopProcess(second.get());
}

void TestDeviceManager::backgroundsInNameOrder()
{
    DeviceManager manager(nullptr);
    manager.initializeBackgrounds();
    const QStringList names = DeviceManager::builtinBackgroundImages();
    BackgroundListModel *model = manager.backgroundListModel();
    // Checked before the loop so that names.at(row) stays in range.
    QCOMPARE(model->rowCount(), int(names.size()));
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row);
        QCOMPARE(index.data(BackgroundListModel::BackgroundIndexRole).toInt(), row);
        QCOMPARE(index.data(BackgroundListModel::BackgroundImagePathRole).toString(),
                 QStringLiteral("qrc:/velrecorder_core/src/resources/background/") + names.at(row));
        // The model gives the qrc: form that QML loads, while QFile needs the ":/" form of the
        // same path. This proves that the listed name has a picture in the resources.
        QVERIFY(QFile::exists(QStringLiteral(":/velrecorder_core/src/resources/background/") + names.at(row)));
    }
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // QString's < goes by character code, so "10" sorts before "2" and "B" before "a". With the
    // loop above, this fixes the order of the model's rows too.
    QCOMPARE(names, sorted);
}

void TestDeviceManager::nullPlatformHasNoWindows()
{
    // Installed before the manager and the tracker are built, so both start on the null platform.
    // The inner block destroys them before the platform is taken away again at the end.
    PlatformLoader::install(std::make_shared<NullPlatform>());
    {
        DeviceManager manager(nullptr);
        QVERIFY(manager.getAvailableWindows().isEmpty());
        QCOMPARE(manager.windowListModel()->rowCount(), 0);
        WindowHoverTracker tracker(nullptr);
        // Attached before tracking starts, so a signal sent by startTracking() itself would be
        // counted.
        QSignalSpy hovered(&tracker, &WindowHoverTracker::hoveredWindowInfoChanged);
        tracker.startTracking(100);
        QVERIFY(tracker.isEnabled());
        QVERIFY(!tracker.hoveredWindowInfo());
        QCOMPARE(hovered.count(), 0);
    }
    PlatformLoader::install(nullptr);
}

QTEST_MAIN(TestDeviceManager)

#include "tst_device_manager.moc"
