/*
 * Turns the video nodes of a device folder into a list of cameras. cameras() walks the nodes in
 * numeric order, asks the probe about them, filters by capability bits, bus and signs of software
 * cameras, and gives what is left an id and a built-in flag. The id from stableLink() is also
 * evidence for the virtual and built-in tests, so it is worked out before them. No result is kept
 * between calls: the folders and nodes are read again each time.
 */
#include "V4l2DeviceEnumerator.h"

#include "values/CameraInfo.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {
// Parent levels from the V4L2 interface up to the USB device that carries "removable".
constexpr int kMaxSysfsLevels = 4;

// The driver's fields are byte arrays of fixed size. Counting stops at the first NUL or at the
// field's size, so a field filled to its last byte is not read past its end.
QString fromField(const __u8 *field, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(field), int(qstrnlen(reinterpret_cast<const char *>(field), size)));
}

// Matches parts of words with case ignored: "Integrated_Webcam_HD" becomes "integrated_webcam_hd"
// and is recognised by "integrated".
bool nameSaysBuiltin(const QString &name)
{
    const QString lower = name.toLower();
    for (const char *word : {"integrated", "built-in", "builtin", "internal", "ir camera", "ir uvc", "world facing",
                             "user facing", "front camera", "rear camera"}) {
        if (lower.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

// video0 .. videoN in numeric order (video10 after video9).
QStringList videoNodes(const QString &devRoot)
{
    static const QRegularExpression pattern(QStringLiteral("^video(\\d+)$"));
    QList<QPair<int, QString>> nodes;
    // On Unix, QDir lists device nodes only with the System flag; Files lets the plain files of a
    // fixture folder through as well.
    const QStringList names = QDir(devRoot).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const auto match = pattern.match(name);
        if (match.hasMatch())
            nodes.append({match.captured(1).toInt(), name});
    }
    // Pairs compare by their number first, so 9 comes before 10, where the bare names would put
    // video10 before video9.
    std::sort(nodes.begin(), nodes.end());
    QStringList result;
    for (const auto &node : nodes)
        result << node.second;
    return result;
}
} // namespace

// An empty probe is replaced by queryNode, so cameras() can call m_probe without testing it.
V4l2DeviceEnumerator::V4l2DeviceEnumerator(V4l2Roots roots, NodeProbe probe)
    : m_roots(std::move(roots))
    , m_probe(probe ? std::move(probe) : NodeProbe(&V4l2DeviceEnumerator::queryNode))
{
}

bool V4l2DeviceEnumerator::queryNode(const QString &nodePath, V4l2NodeInfo *info)
{
    const int fd = ::open(QFile::encodeName(nodePath).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    v4l2_capability cap {};
    int result;
    // A signal can interrupt the call with EINTR, which says nothing about the node, so the
    // question is asked again.
    do {
        result = ::ioctl(fd, VIDIOC_QUERYCAP, &cap);
    } while (result < 0 && errno == EINTR);
    ::close(fd);
    // The descriptor is closed by now, so neither outcome leaks it; on failure info is left
    // untouched.
    if (result < 0)
        return false;
    info->driver = fromField(cap.driver, sizeof cap.driver);
    info->card = fromField(cap.card, sizeof cap.card);
    info->busInfo = fromField(cap.bus_info, sizeof cap.bus_info);
    // capabilities covers the whole device, device_caps this node alone, and the latter is filled
    // only when V4L2_CAP_DEVICE_CAPS is set. Without the choice a metadata node would pass for a
    // capture node because its sibling captures.
    info->deviceCaps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    return true;
}

QList<V4l2CameraNode> V4l2DeviceEnumerator::cameras() const
{
    QList<V4l2CameraNode> result;
    QSet<QString> seenBuses;
    int index = 0;
    for (const QString &nodeName : videoNodes(m_roots.dev)) {
        const QString nodePath = m_roots.dev + QLatin1Char('/') + nodeName;
        V4l2NodeInfo info;
        if (!m_probe(nodePath, &info))
            continue;
        // Metadata, output and multi-planar nodes of the same camera are not pictures we read.
        if (!(info.deviceCaps & V4L2_CAP_VIDEO_CAPTURE) || !(info.deviceCaps & V4L2_CAP_STREAMING))
            continue;
        // A bus is recorded only after the capability test, so a metadata node with a lower number
        // cannot hide the capture node of the same camera. Nodes without bus info cannot be told
        // apart this way and skip the check.
        if (!info.busInfo.isEmpty()) {
            if (seenBuses.contains(info.busInfo))
                continue;
            seenBuses.insert(info.busInfo);
        }

        const QString deviceId = stableLink(nodePath);
        const QString name = info.card.isEmpty() ? nodeName : info.card;
        if (info.driver == QLatin1String("v4l2loopback") || isVirtualCameraName(name)
            || cameraDeviceIdLooksVirtual(deviceId)) {
            qDebug() << "[Camera] 跳过虚拟摄像头:" << name << deviceId;
            continue;
        }
        V4l2CameraNode camera;
        camera.nodePath = nodePath;
        camera.device.deviceId = deviceId;
        camera.device.displayName = name;
        // Counts listed cameras only, so the indexes run 0, 1, 2 without gaps and equal the
        // positions in the result.
        camera.device.index = index++;
        camera.device.isBuiltin = isBuiltin(nodeName, info, deviceId);
        qDebug() << "[Camera] 物理摄像头:" << name << deviceId
                 << (camera.device.isBuiltin ? "[内置]" : "[外置]");
        result.append(camera);
    }
    qDebug() << "[Camera] 枚举完成" << result.size() << "个设备";
    return result;
}

// Resolves the links and compares their targets with the resolved node. Node numbers can change
// when devices are plugged in another order, which is why a link is preferred as the id. Sorting
// by name makes the choice repeatable when several links lead to one node.
QString V4l2DeviceEnumerator::stableLink(const QString &nodePath) const
{
    const QString target = QFileInfo(nodePath).canonicalFilePath();
    for (const char *folder : {"v4l/by-id", "v4l/by-path"}) {
        QDir dir(m_roots.dev + QLatin1Char('/') + QLatin1String(folder));
        const QFileInfoList links = dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &link : links) {
            if (link.isSymLink() && link.canonicalFilePath() == target)
                return link.absoluteFilePath();
        }
    }
    return nodePath;
}

bool V4l2DeviceEnumerator::isBuiltin(const QString &nodeName, const V4l2NodeInfo &info, const QString &deviceId) const
{
    if (nameSaysBuiltin(info.card))
        return true;
    const QString bus = info.busInfo.toLower();
    // USB cameras report a bus such as usb-0000:00:14.0-6. Other buses count as built in, and so
    // does empty bus info.
    if (!bus.startsWith(QLatin1String("usb-")))
        return true;
    const QString id = deviceId.toLower();
    if (id.contains(QLatin1String("meiuvc")) || id.contains(QLatin1String("ivcam")))
        return true;
    return isFixedUsbPort(nodeName);
}

bool V4l2DeviceEnumerator::isFixedUsbPort(const QString &nodeName) const
{
    // The interface's USB device says whether its port is fixed inside the machine.
    QString dir = QFileInfo(m_roots.sys + QStringLiteral("/class/video4linux/") + nodeName + QStringLiteral("/device"))
                      .canonicalFilePath();
    // The path starts at the USB interface, for example 1-6:1.0, and climbs to its device, 1-6,
    // where the file is found on the second round. The first file that opens decides; trimming
    // drops the newline at its end. Without a sysfs entry the path is empty, no round runs and the
    // port counts as not fixed.
    for (int level = 0; level < kMaxSysfsLevels && !dir.isEmpty(); ++level) {
        QFile removable(dir + QStringLiteral("/removable"));
        if (removable.open(QIODevice::ReadOnly))
            return removable.readAll().trimmed() == "fixed";
        dir = QFileInfo(dir).path();
    }
    return false;
}
