/*
 * Lists the enumerator's cameras and opens one by its device id. The id is looked up in the
 * enumerator's list, and the node path is taken from the entry found.
 */
#include "V4l2CameraBackend.h"

#include "V4l2CameraSource.h"

#include <QDebug>

V4l2CameraBackend::V4l2CameraBackend(V4l2Roots roots, V4l2DeviceEnumerator::NodeProbe probe)
    : m_enumerator(std::move(roots), std::move(probe))
{
}

CameraDeviceList V4l2CameraBackend::availableCameras()
{
    CameraDeviceList devices;
    for (const V4l2CameraNode &camera : m_enumerator.cameras())
        devices.append(camera.device);
    return devices;
}

std::unique_ptr<CameraSource> V4l2CameraBackend::openCamera(const QString &deviceId)
{
    const QList<V4l2CameraNode> cameras = m_enumerator.cameras();
    if (cameras.isEmpty()) {
        qWarning() << "[Camera] 未找到设备";
        return nullptr;
    }
    // The first entry with the id decides; if its node cannot be opened, the result is null.
    for (const V4l2CameraNode &camera : cameras) {
        if (camera.device.deviceId == deviceId)
            return V4l2CameraSource::open(camera.nodePath);
    }
    qWarning() << "[Camera] 未找到匹配设备:" << deviceId;
    return nullptr;
}
