#pragma once

#include "V4l2DeviceEnumerator.h"
#include "camera/CameraBackend.h"

// Cameras of the machine through V4L2.
class VELRECORDER_CORE_EXPORT V4l2CameraBackend : public CameraBackend
{
public:
    explicit V4l2CameraBackend(V4l2Roots roots = {}, V4l2DeviceEnumerator::NodeProbe probe = {});

    CameraDeviceList availableCameras() override;
    // Opens only a node that the list shows under that id, so an id can never name another file.
    std::unique_ptr<CameraSource> openCamera(const QString &deviceId) override;

private:
    V4l2DeviceEnumerator m_enumerator;
};
