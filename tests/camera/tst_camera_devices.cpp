// Camera listing over a folder that stands in for /dev and /sys, with a table in place of the
// VIDIOC_QUERYCAP answers: capture nodes only, one per bus, stable ids, software cameras left
// out, built-in ones recognised; and the V4L2 error codes as the capture reports them.
#include "camera/CameraCapture.h"
#include "platform/v4l2/V4l2CameraBackend.h"
#include "platform/v4l2/V4l2CameraSource.h"
#include "values/CameraInfo.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <linux/videodev2.h>

namespace {
// Both masks carry the streaming bit, so only the capture or metadata bit can decide whether a
// node counts as a camera.
constexpr uint32_t kCapture = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
constexpr uint32_t kMetadata = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;

struct Node
{
    QString name;
    V4l2NodeInfo info;
};
} // namespace

// initTestCase builds one folder tree and one table of query answers, which the later tests share.
// backend() joins the two into a backend that a test installs as the current one, and cleanup
// takes it out again.
class TestCameraDevices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void listing();
    void startNeedsAListedCaptureNode_data();
    void startNeedsAListedCaptureNode();
    void errnoBecomesAReason_data();
    void errnoBecomesAReason();

private:
    void makeFile(const QString &relative, const QByteArray &content = {});
    void makeLink(const QString &relative, const QString &target);
    std::shared_ptr<V4l2CameraBackend> backend() const;

    QTemporaryDir m_root;
    // A file in the dev folder without an entry here is a node whose query fails.
    QHash<QString, V4l2NodeInfo> m_nodes;  // by node path
};

// Missing parent folders are created first. A failed QVERIFY marks the running test as failed but
// returns from this helper only, not from its caller.
void TestCameraDevices::makeFile(const QString &relative, const QByteArray &content)
{
    const QString path = m_root.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The target is stored as written, so a relative one resolves from the link's own folder:
// "../../video0" in dev/v4l/by-id leads to dev/video0.
void TestCameraDevices::makeLink(const QString &relative, const QString &target)
{
    const QString path = m_root.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QVERIFY(QFile::link(target, path));
}

void TestCameraDevices::initTestCase()
{
    QVERIFY(m_root.isValid());
    // File and table entry must share one path: the folder shows that the node exists, the table
    // says what it is.
    const auto node = [this](const QString &name, const char *driver, const char *card, const char *bus, uint32_t caps) {
        makeFile("dev/" + name);
        m_nodes.insert(m_root.filePath("dev/" + name), V4l2NodeInfo {driver, card, bus, caps});
    };
    node("video0", "uvcvideo", "Acme Cam", "usb-0000:00:14.0-4", kCapture);
    node("video1", "uvcvideo", "Acme Cam", "usb-0000:00:14.0-4", kMetadata);
    node("video2", "v4l2loopback", "Dummy video device (0x0000)", "platform:v4l2loopback-000", kCapture);
    // Driver and bus look like real USB hardware here, so only the card name gives this software
    // camera away.
    node("video3", "uvcvideo", "OBS Virtual Camera", "usb-0000:00:14.0-9", kCapture);
    // It has no by-id or by-path link and no sysfs entry, so its id falls back to the node path
    // and only its name can mark it as built-in.
    node("video4", "uvcvideo", "Integrated Camera: Integrated C", "usb-0000:00:14.0-5", kCapture);
    node("video5", "uvcvideo", "HD Webcam", "usb-0000:00:14.0-6", kCapture);
    node("video6", "uvcvideo", "USB Camera", "usb-0000:00:14.0-7", kCapture);
    makeFile("dev/video7");  // the probe cannot open it
    node("video8", "uvcvideo", "Acme Cam", "usb-0000:00:14.0-4", kCapture);  // second capture node, same camera
    // Number 10 comes after 6 in the expected list, where sorting the names as text would put it
    // before video4.
    node("video10", "qcom-camss", "Qualcomm Camera Subsystem", "platform:acb3000.camss", kCapture);
    node("video11", "uvcvideo", "Output Only", "usb-0000:00:14.0-8", V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING);

    // video0 has a by-id and a by-path link and is expected under the by-id one; video6 below has
    // by-path alone and is listed under that.
    makeLink("dev/v4l/by-id/usb-Acme_Cam_0001-video-index0", "../../video0");
    makeLink("dev/v4l/by-id/usb-Acme_Cam_0001-video-index1", "../../video1");
    makeLink("dev/v4l/by-path/pci-0000:00:14.0-usb-0:4:1.0-video-index0", "../../video0");
    makeLink("dev/v4l/by-path/pci-0000:00:14.0-usb-0:7:1.0-video-index0", "../../video6");

    // sysfs: video5's USB device sits on a port fixed in the machine, video6's on a removable one.
    const QString usb = "sys/devices/pci0000:00/0000:00:14.0/usb1/";
    makeFile(usb + "1-6/removable", "fixed\n");
    makeFile(usb + "1-7/removable", "removable\n");
    QDir().mkpath(m_root.filePath(usb + "1-6/1-6:1.0/video4linux/video5"));
    QDir().mkpath(m_root.filePath(usb + "1-7/1-7:1.0/video4linux/video6"));
    makeLink("sys/class/video4linux/video5", "../../devices/pci0000:00/0000:00:14.0/usb1/1-6/1-6:1.0/video4linux/video5");
    makeLink("sys/class/video4linux/video6", "../../devices/pci0000:00/0000:00:14.0/usb1/1-7/1-7:1.0/video4linux/video6");
    // From the video5 folder, three steps up is 1-6, so the link ends at the interface folder
    // 1-6:1.0. The removable file lies one level above that, in the USB device's folder.
    makeLink("sys/devices/pci0000:00/0000:00:14.0/usb1/1-6/1-6:1.0/video4linux/video5/device", "../../../1-6:1.0");
    makeLink("sys/devices/pci0000:00/0000:00:14.0/usb1/1-7/1-7:1.0/video4linux/video6/device", "../../../1-7:1.0");
}

void TestCameraDevices::cleanup()
{
    // Runs after each test function and each data row, also after a failure, so no backend is
    // carried into the next one.
    CameraBackend::setCurrent(nullptr);
}

std::shared_ptr<V4l2CameraBackend> TestCameraDevices::backend() const
{
    V4l2Roots roots {m_root.filePath("dev"), m_root.filePath("sys")};
    // The lambda captures a copy of the table, so the backend does not depend on this object
    // staying alive.
    const auto nodes = m_nodes;
    return std::make_shared<V4l2CameraBackend>(roots, [nodes](const QString &path, V4l2NodeInfo *info) {
        if (!nodes.contains(path))
            return false;
        *info = nodes.value(path);
        return true;
    });
}

void TestCameraDevices::listing()
{
    CameraBackend::setCurrent(backend());
    const CameraDeviceList cameras = CameraCapture::availableCameraDevices();

    struct Expected
    {
        QString id;
        QString name;
        bool builtin;
    };
    // In order of node number. Left out are video1 (metadata), video2 and video3 (software),
    // video7 (no answer), video8 (same bus as video0) and video11 (output only).
    const QList<Expected> expected = {
        {"dev/v4l/by-id/usb-Acme_Cam_0001-video-index0", "Acme Cam", false},
        {"dev/video4", "Integrated Camera: Integrated C", true},  // by name
        {"dev/video5", "HD Webcam", true},                        // by its fixed port
        {"dev/v4l/by-path/pci-0000:00:14.0-usb-0:7:1.0-video-index0", "USB Camera", false},
        {"dev/video10", "Qualcomm Camera Subsystem", true},       // not on USB
    };
    // Must come before the loop: a mismatch returns here, before an index can run past the shorter
    // list.
    QCOMPARE(cameras.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(cameras[i].deviceId, m_root.filePath(expected[i].id));
        QCOMPARE(cameras[i].displayName, expected[i].name);
        QCOMPARE(cameras[i].index, i);
        QCOMPARE(cameras[i].isBuiltin, expected[i].builtin);
        QVERIFY(!cameras[i].isVirtual);
    }

    // The same list as value objects for QML, owned by the caller.
    const QList<CameraInfo *> infos = CameraCapture::availableCameras();
    QCOMPARE(infos.size(), expected.size());
    for (int i = 0; i < infos.size(); ++i) {
        QCOMPARE(infos[i]->deviceId(), cameras[i].deviceId);
        QCOMPARE(infos[i]->displayName(), cameras[i].displayName);
        QCOMPARE(infos[i]->index(), i);
        QCOMPARE(infos[i]->isBuiltin(), cameras[i].isBuiltin);
        QVERIFY(!infos[i]->isVirtual());
        // No parent means no QObject tree deletes them, hence the qDeleteAll below.
        QCOMPARE(infos[i]->parent(), nullptr);
    }
    qDeleteAll(infos);
}

void TestCameraDevices::startNeedsAListedCaptureNode_data()
{
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<QString>("log");

    // A listed id reaches the node, which is no V4L2 device here; anything else is not opened.
    QTest::newRow("listed") << "dev/v4l/by-id/usb-Acme_Cam_0001-video-index0" << "[Camera] 激活设备失败";
    // This link exists and leads to video1, so it is the node's capabilities that rule it out, not
    // a missing file.
    QTest::newRow("metadata node") << "dev/v4l/by-id/usb-Acme_Cam_0001-video-index1" << "[Camera] 未找到匹配设备:";
    QTest::newRow("loopback node") << "dev/video2" << "[Camera] 未找到匹配设备:";
    QTest::newRow("unplugged") << "dev/v4l/by-id/usb-Gone-video-index0" << "[Camera] 未找到匹配设备:";
    // The path begins with the dev folder and then leaves it through "..", so comparing the prefix
    // alone would let it pass.
    QTest::newRow("another file") << "dev/../etc/passwd" << "[Camera] 未找到匹配设备:";
}

void TestCameraDevices::startNeedsAListedCaptureNode()
{
    QFETCH(QString, deviceId);
    QFETCH(QString, log);
    CameraBackend::setCurrent(backend());
    CameraCapture capture;
    QSignalSpy failed(&capture, &CameraCapture::captureFailed);
    // Has to be registered before start(), and the test fails if the message never comes. The text
    // is escaped because "[Camera]" would otherwise be read as a character class.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^" + QRegularExpression::escape(log)));
    QVERIFY(!capture.start(m_root.filePath(deviceId), QStringLiteral("layer_1")));
    // No event loop runs in between, so the signal must be emitted within start() itself. Its text
    // is the same for each row; only the log line tells the causes apart.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), QStringLiteral("无法创建摄像头源"));
}

void TestCameraDevices::errnoBecomesAReason_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");

    QTest::newRow("EBUSY") << EBUSY
                           << "摄像头被其他应用程序占用，请关闭其他使用摄像头的程序（如 Skype、Zoom、Teams、浏览器等）";
    QTest::newRow("ENODEV") << ENODEV << "摄像头设备已失效，可能已拔出";
    QTest::newRow("EIO") << EIO << "一般性失败，摄像头可能已断开连接";
    QTest::newRow("EINVAL") << EINVAL << "媒体类型无效，摄像头不支持当前配置";
    QTest::newRow("ENOSPC") << ENOSPC << "硬件设备无法启动流，摄像头可能被其他应用占用";
    // Stands for the error codes without a reason of their own, which end in the general text.
    QTest::newRow("EPERM") << EPERM << "未知错误";
}

void TestCameraDevices::errnoBecomesAReason()
{
    QFETCH(int, error);
    QFETCH(QString, reason);
    // Checks two mappings in a row, errno to status and status to text, so a change in either one
    // shows up here.
    QCOMPARE(CameraCapture::reasonForStatus(V4l2CameraSource::statusForErrno(error)), reason);
}

QTEST_GUILESS_MAIN(TestCameraDevices)
#include "tst_camera_devices.moc"
