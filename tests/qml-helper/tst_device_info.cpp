// Device information from a fixture procfs/sysfs root, the classification tables, and the screens
// of the test X server.
#include "QmlHelper.h"
#include "helper/DeviceInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The hardware tests hand DeviceInfo a folder that stands in for the file system root, so their
// results do not depend on the machine, while the last two tests ask QmlHelper about the live
// session. Slots ending in _data fill the table for the slot of the same name, which QtTest then
// runs once per row.
class TestDeviceInfo : public QObject
{
    Q_OBJECT

private slots:
    void hardwareFromFixtureRoot_data();
    void hardwareFromFixtureRoot();
    void emptyRootGivesEmptyTexts();
    void microphoneClasses_data();
    void microphoneClasses();
    void cameraClasses_data();
    void cameraClasses();
    void screensOfTheTestServer();
    void deviceListsHaveTheirShape();
};

namespace {
// Writes one fixture file below root and replaces an earlier one. A failed open or a short write
// gives false, and the file is closed on return, so the content is complete before DeviceInfo
// reads it.
bool put(const QDir &root, const QString &path, const QByteArray &content)
{
    // QFile::open() does not create folders. A failure here shows up as a failed open below.
    root.mkpath(QFileInfo(root.filePath(path)).path());
    QFile file(root.filePath(path));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}
} // namespace

void TestDeviceInfo::hardwareFromFixtureRoot_data()
{
    QTest::addColumn<bool>("systemBattery");
    QTest::addColumn<bool>("deviceBattery");
    QTest::addColumn<QString>("computer");
    QTest::newRow("no battery") << false << false << "Desktop";
    // A battery that belongs to a device must not turn a desktop into a laptop; only the System
    // scope does.
    QTest::newRow("mouse battery only") << false << true << "Desktop";
    QTest::newRow("system battery") << true << true << "Laptop";
}

void TestDeviceInfo::hardwareFromFixtureRoot()
{
    QFETCH(bool, systemBattery);
    QFETCH(bool, deviceBattery);
    QFETCH(QString, computer);
    QTemporaryDir dir;
    const QDir root(dir.path());
    // Two processor blocks with the same model: the expected CPU text names it once.
    QVERIFY(put(root, "proc/cpuinfo", "processor\t: 0\nmodel name\t: Intel(R) Core(TM) i7-10510U CPU @ 1.80GHz\n"
                                      "\nprocessor\t: 1\nmodel name\t: Intel(R) Core(TM) i7-10510U CPU @ 1.80GHz\n"));
    // 17,018,355,712 bytes of 16 GiB installed.
    QVERIFY(put(root, "proc/meminfo", "MemTotal:       16619488 kB\nMemFree:         1000 kB\n"));
    QVERIFY(put(root, "sys/class/dmi/id/board_name", "0X4VT3\n"));
    QVERIFY(put(root, "sys/class/dmi/id/sys_vendor", "Dell Inc.\n"));
    QVERIFY(put(root, "sys/class/dmi/id/product_name", "Latitude 7410\n"));
    QVERIFY(put(root, "sys/class/dmi/id/product_family", "Latitude\n"));
    QVERIFY(put(root, "sys/class/dmi/id/product_sku", "0984\n"));
    // The ids are expected without "0x" and after the vendor's name, so 0x8086 and 0x9b41 become
    // "Intel (8086:9b41)". The second card follows after a semicolon.
    QVERIFY(put(root, "sys/class/drm/card0/device/vendor", "0x8086\n"));
    QVERIFY(put(root, "sys/class/drm/card0/device/device", "0x9b41\n"));
    // A connector folder also starts with "card0" but has no device ids here, so it must not add a
    // third GPU.
    QVERIFY(put(root, "sys/class/drm/card0-eDP-1/status", "connected\n"));
    QVERIFY(put(root, "sys/class/drm/card1/device/vendor", "0x10de\n"));
    QVERIFY(put(root, "sys/class/drm/card1/device/device", "0x1d13\n"));
    if (systemBattery) {
        QVERIFY(put(root, "sys/class/power_supply/BAT0/type", "Battery\n"));
        QVERIFY(put(root, "sys/class/power_supply/BAT0/scope", "System\n"));
    }
    // Present in every row, so a power supply entry alone must not count as a battery.
    QVERIFY(put(root, "sys/class/power_supply/AC/type", "Mains\n"));
    if (deviceBattery) {
        QVERIFY(put(root, "sys/class/power_supply/hidpp_battery_0/type", "Battery\n"));
        QVERIFY(put(root, "sys/class/power_supply/hidpp_battery_0/scope", "Device\n"));
    }

    const QVariantMap info = DeviceInfo(dir.path()).deviceInfo();
    // RAM counts in units of 1024: 16619488 kB / 1048576 = 15.8496, shown as "15.8 GB". OS is
    // taken from the running system, since the fixture holds nothing for it.
    const QVariantMap expected = {
        {QStringLiteral("Computer"), computer},
        {QStringLiteral("GPU"), QStringLiteral("Intel (8086:9b41); NVIDIA (10de:1d13)")},
        {QStringLiteral("CPU"), QStringLiteral("Intel(R) Core(TM) i7-10510U CPU @ 1.80GHz")},
        {QStringLiteral("RAM"), QStringLiteral("15.8 GB")},
        {QStringLiteral("MainBoard"), QStringLiteral("0X4VT3")},
        {QStringLiteral("Manufacturer"), QStringLiteral("Dell Inc.")},
        {QStringLiteral("Model"), QStringLiteral("Latitude 7410")},
        {QStringLiteral("Family"), QStringLiteral("Latitude")},
        {QStringLiteral("SKU"), QStringLiteral("0984")},
        {QStringLiteral("OS"), QSysInfo::prettyProductName()},
    };
    // Comparing whole maps also catches a missing or an additional key.
    QCOMPARE(info, expected);
}

void TestDeviceInfo::emptyRootGivesEmptyTexts()
{
    QTemporaryDir dir;
    const QVariantMap info = DeviceInfo(dir.path()).deviceInfo();
    // Computer, OS and the eight keys below: unknown values stay in the map as empty texts and are
    // not left out.
    QCOMPARE(info.size(), 10);
    // Without any power supply folder the answer falls back to Desktop.
    QCOMPARE(info.value(QStringLiteral("Computer")).toString(), QStringLiteral("Desktop"));
    for (const char *key : {"GPU", "CPU", "RAM", "MainBoard", "Manufacturer", "Model", "Family", "SKU"}) {
        // Checked on its own because value() gives an empty text for a missing key too, so the
        // comparison below could not tell the difference.
        QVERIFY2(info.contains(QLatin1String(key)), key);
        QCOMPARE(info.value(QLatin1String(key)).toString(), QString());
    }
}

void TestDeviceInfo::microphoneClasses_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("kind");
    QTest::newRow("realtek") << "Microphone Array (Realtek(R) Audio)" << "Inner";
    QTest::newRow("built-in") << "Built-in Audio Analog Stereo" << "Inner";
    QTest::newRow("internal") << "Internal Microphone" << "Inner";
    // The built-in mark has to be recognised in Chinese descriptions as well.
    QTest::newRow("chinese") << "内置麦克风" << "Inner";
    QTest::newRow("headset") << "Jabra Evolve 65 Mono" << "External";
    // A text without a built-in mark counts as External, even for a monitor source, which is no
    // microphone at all.
    QTest::newRow("monitor") << "Monitor of Null Output" << "External";
}

void TestDeviceInfo::microphoneClasses()
{
    QFETCH(QString, description);
    QFETCH(QString, kind);
    QCOMPARE(DeviceInfo::classifyMicrophone(description), kind);
}

void TestDeviceInfo::cameraClasses_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("kind");
    QTest::newRow("integrated") << "Integrated Webcam" << "Inner";
    QTest::newRow("ir") << "IR Camera" << "Inner";
    // Spelled with a capital "In", unlike the microphone row, so the match must accept this letter
    // case too.
    QTest::newRow("built-in") << "Built-In iSight" << "Inner";
    QTest::newRow("chinese") << "内置摄像头" << "Inner";
    QTest::newRow("usb") << "Logitech C920" << "External";
    // "realtek" marks only microphones.
    QTest::newRow("realtek camera") << "Realtek USB Camera" << "External";
}

void TestDeviceInfo::cameraClasses()
{
    QFETCH(QString, description);
    QFETCH(QString, kind);
    QCOMPARE(DeviceInfo::classifyCamera(description), kind);
}

void TestDeviceInfo::screensOfTheTestServer()
{
    QmlHelper helper;
    const QVariantMap screens = helper.getScreenInfo();
    // Compared as text, so the test does not fix whether the helper stores a number or a string.
    QCOMPARE(screens.value(QStringLiteral("Num")).toString(), QStringLiteral("1"));
    QCOMPARE(screens.value(QStringLiteral("Screen1")).toString(), QStringLiteral("1920x1080"));
    // Num and Screen1 only: a second screen on the X server would fail here.
    QCOMPARE(screens.size(), 2);
}

void TestDeviceInfo::deviceListsHaveTheirShape()
{
    // The test session's PulseAudio has a null source; whatever Qt lists comes with its class.
    QmlHelper helper;
    // The list is nested under one key. A session without microphones gives an empty map, and the
    // loop then has nothing to check.
    const QVariantMap microphones = helper.getMicrophoneInfo().value(QStringLiteral("Micinfo")).toMap();
    for (auto it = microphones.begin(); it != microphones.end(); ++it) {
        QVERIFY(it.key().startsWith(QLatin1String("Mic")));
        const QStringList entry = it.value().toStringList();
        QCOMPARE(entry.size(), 2);
        // Each entry is the description followed by its class. Asking the classifier for the
        // expected class keeps the test independent of the devices present.
        QCOMPARE(entry.at(1), DeviceInfo::classifyMicrophone(entry.at(0)));
    }
    // Only the key is required, as the cameras differ from machine to machine.
    QVERIFY(helper.getCameraInfo().contains(QStringLiteral("Camerainfo")));
    QVERIFY(helper.getDeviceInfo().contains(QStringLiteral("OS")));
}

QTEST_MAIN(TestDeviceInfo)
#include "tst_device_info.moc"
