/*
 * Keeps one Platform for the whole process behind a mutex. The first platform() call builds the
 * kind named by the environment and stores it, and later calls return that object until install()
 * swaps it.
 */
#include "platform/PlatformLoader.h"

#include "platform/NativePlatform.h"
#include "platform/null/NullPlatform.h"

#include <QDebug>

#include <mutex>

namespace {
std::mutex platformMutex;
std::shared_ptr<Platform> installedPlatform;
} // namespace

std::shared_ptr<Platform> PlatformLoader::platform()
{
    std::lock_guard<std::mutex> lock(platformMutex);
    if (!installedPlatform) {
        // Runs with platformMutex held, and that mutex is not recursive: a platform whose
        // constructor called platform() or install() would deadlock.
        installedPlatform = load(chosenKind());
        qDebug().noquote() << "[Platform] 平台:" << installedPlatform->name();
    }
    return installedPlatform;
}

void PlatformLoader::install(std::shared_ptr<Platform> platform)
{
    std::lock_guard<std::mutex> lock(platformMutex);
    installedPlatform = std::move(platform);
}

std::shared_ptr<Platform> PlatformLoader::load(Kind kind)
{
    if (kind == Kind::Null)
        return std::make_shared<NullPlatform>();
    return std::make_shared<NativePlatform>();
}

PlatformLoader::Kind PlatformLoader::chosenKind()
{
    const QByteArray name = qgetenv("VELREC_PLATFORM").trimmed().toLower();
    if (name == "null")
        return Kind::Null;
    // Unset and blank values choose native silently. " NULL " is trimmed and lowered to "null",
    // while "x11" logs this warning and still gives native.
    if (!name.isEmpty() && name != "native")
        qWarning().noquote() << "[Platform] 未知的 VELREC_PLATFORM:" << name << "，使用本机平台";
    return Kind::Native;
}
