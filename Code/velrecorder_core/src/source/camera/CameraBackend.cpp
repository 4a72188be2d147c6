#include "CameraBackend.h"

#include "platform/v4l2/V4l2CameraBackend.h"

#include <mutex>

namespace {
std::mutex backendMutex;
std::shared_ptr<CameraBackend> installedBackend;
} // namespace

CameraBackend::~CameraBackend() = default;

std::shared_ptr<CameraBackend> CameraBackend::current()
{
    std::lock_guard<std::mutex> lock(backendMutex);
    if (!installedBackend)
        installedBackend = std::make_shared<V4l2CameraBackend>();
    return installedBackend;
}

void CameraBackend::setCurrent(std::shared_ptr<CameraBackend> backend)
{
    std::lock_guard<std::mutex> lock(backendMutex);
    installedBackend = std::move(backend);
}
