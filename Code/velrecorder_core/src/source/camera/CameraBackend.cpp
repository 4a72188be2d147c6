/*
 * Keeps one process-wide backend slot behind a mutex: current() copies the shared pointer under
 * the lock, so a caller's backend outlives its replacement by setCurrent(), and an empty slot
 * means the platform's backend.
 */
#include "CameraBackend.h"

#include "platform/Platform.h"
#include "platform/PlatformLoader.h"

#include <mutex>

namespace {
std::mutex backendMutex;
std::shared_ptr<CameraBackend> installedBackend;
} // namespace

CameraBackend::~CameraBackend() = default;

std::shared_ptr<CameraBackend> CameraBackend::current()
{
    {
        std::lock_guard<std::mutex> lock(backendMutex);
        if (installedBackend)
            return installedBackend;
    }
    return PlatformLoader::platform()->cameraBackend();
}

void CameraBackend::setCurrent(std::shared_ptr<CameraBackend> backend)
{
    std::lock_guard<std::mutex> lock(backendMutex);
    installedBackend = std::move(backend);
}
