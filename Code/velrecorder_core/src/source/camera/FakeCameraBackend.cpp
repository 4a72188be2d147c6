/*
 * Keeps the scripted cameras twice: in a list for enumeration and in a hash from device id to
 * shared state for opening. Sources opened for one id share its state, so script and counters
 * carry over when a camera is reopened.
 */
#include "FakeCameraBackend.h"

#include <QDebug>

std::shared_ptr<FakeCameraState> FakeCameraBackend::addCamera(const CameraDevice &device,
                                                              const CameraFormatList &formats)
{
    CameraDevice listed = device;
    // The size before appending is the new position: 0 for the first camera, 1 for the second.
    listed.index = m_devices.size();
    m_devices.append(listed);
    auto state = std::make_shared<FakeCameraState>();
    state->formats = formats;
    for (int i = 0; i < state->formats.size(); ++i)
        state->formats[i].index = i;
    m_states.insert(device.deviceId, state);
    return state;
}

std::shared_ptr<FakeCameraState> FakeCameraBackend::state(const QString &deviceId) const
{
    return m_states.value(deviceId);
}

CameraDeviceList FakeCameraBackend::availableCameras()
{
    return m_devices;
}

std::unique_ptr<CameraSource> FakeCameraBackend::openCamera(const QString &deviceId)
{
    const auto state = m_states.value(deviceId);
    if (!state) {
        qWarning() << "[Camera] 未找到匹配设备:" << deviceId;
        return nullptr;
    }
    return std::make_unique<FakeCameraSource>(state);
}
