#pragma once

#include "CameraDevice.h"
#include "velrecorder_core_global.h"

#include <memory>

class CameraSource;

// Where cameras come from: the platform's list of physical cameras and the opening of one by
// its device id. The process uses its platform's backend (V4L2 natively) unless a test
// installs its fake.
class VELRECORDER_CORE_EXPORT CameraBackend
{
public:
    virtual ~CameraBackend();

    virtual CameraDeviceList availableCameras() = 0;
    // Null when no listed camera has that id or it cannot be opened (logged).
    virtual std::unique_ptr<CameraSource> openCamera(const QString &deviceId) = 0;

    // The installed backend, else the platform's.
    static std::shared_ptr<CameraBackend> current();
    // Installs a backend for the whole process; null goes back to the platform's.
    static void setCurrent(std::shared_ptr<CameraBackend> backend);
};
