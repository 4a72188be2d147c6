#pragma once

#include "camera/CameraDevice.h"
#include "velrecorder_core_global.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

// What VIDIOC_QUERYCAP tells about one device node.
struct V4l2NodeInfo
{
    QString driver;
    QString card;
    QString busInfo;
    uint32_t deviceCaps = 0;  // V4L2_CAP_* of this node
};

// The folders that stand for /dev and /sys; tests point them at a fixture tree.
struct V4l2Roots
{
    QString dev = QStringLiteral("/dev");
    QString sys = QStringLiteral("/sys");
};

// A listed camera and the node it is read from.
struct V4l2CameraNode
{
    CameraDevice device;
    QString nodePath;
};

// Lists the physical cameras: video capture nodes under /dev (metadata and output nodes
// skipped), one per bus_info, named by their card name, identified by a /dev/v4l/by-id link
// (else by-path, else the node itself), software cameras left out, built-in ones recognised by
// name, by bus or by their USB port being fixed in the machine.
class VELRECORDER_CORE_EXPORT V4l2DeviceEnumerator
{
public:
    // Asks one node for its capabilities; false when it cannot be opened or asked.
    using NodeProbe = std::function<bool(const QString &nodePath, V4l2NodeInfo *info)>;

    explicit V4l2DeviceEnumerator(V4l2Roots roots = {}, NodeProbe probe = {});

    QList<V4l2CameraNode> cameras() const;

    // The real probe: open + VIDIOC_QUERYCAP.
    static bool queryNode(const QString &nodePath, V4l2NodeInfo *info);

private:
    QString stableLink(const QString &nodePath) const;
    bool isBuiltin(const QString &nodeName, const V4l2NodeInfo &info, const QString &deviceId) const;
    bool isFixedUsbPort(const QString &nodeName) const;

    V4l2Roots m_roots;
    NodeProbe m_probe;
};
