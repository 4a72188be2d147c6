#pragma once

#include "CameraBackend.h"
#include "FakeCameraSource.h"

#include <QHash>

// A backend of scripted cameras for tests: install it with CameraBackend::setCurrent, add
// cameras with their formats and answers, and read back how the capture used them.
class VELRECORDER_CORE_EXPORT FakeCameraBackend : public CameraBackend
{
public:
    // Adds a camera (its index is its position in the list) and returns its state to script.
    std::shared_ptr<FakeCameraState> addCamera(const CameraDevice &device, const CameraFormatList &formats);
    std::shared_ptr<FakeCameraState> state(const QString &deviceId) const;

    CameraDeviceList availableCameras() override;
    std::unique_ptr<CameraSource> openCamera(const QString &deviceId) override;

private:
    CameraDeviceList m_devices;
    QHash<QString, std::shared_ptr<FakeCameraState>> m_states;
};
