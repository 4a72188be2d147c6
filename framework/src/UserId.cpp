/*
 * Gets a user id from a function in a library loaded at run time and caches it for the process.
 * Failures give "UNKNOWN" and are not cached, so a later call tries again.
 */
#include "UserId.h"

#include <QDir>
#include <QLibrary>
#include <QMutex>

#include <cwchar>

namespace {
constexpr int kCapacity = 260;
using GetUserUid = void (*)(wchar_t *buffer, int capacity);
QMutex cacheMutex;
QString cachedId;
} // namespace

QString readUserId(const QString &libraryPath)
{
    // Held during the library call too, so threads asking at the same time wait and then get the
    // cached id.
    const QMutexLocker locker(&cacheMutex);
    if (!cachedId.isEmpty())
        return cachedId;
    if (libraryPath.isEmpty() || QDir::isRelativePath(libraryPath))
        return QStringLiteral("UNKNOWN");

    // Never unloaded: the id function may keep state of its own.
    auto *library = new QLibrary(libraryPath);
    const auto function = reinterpret_cast<GetUserUid>(library->resolve("AliyunGetUserUid"));
    if (!function) {
        delete library;
        return QStringLiteral("UNKNOWN");
    }
    wchar_t buffer[kCapacity] = {};
    function(buffer, kCapacity);
    // Guarantees an end for wcslen even if the function filled the whole buffer.
    buffer[kCapacity - 1] = L'\0';
    const QString id = QString::fromWCharArray(buffer, int(std::wcslen(buffer)));
    if (id.isEmpty())
        return QStringLiteral("UNKNOWN");
    cachedId = id;
    return cachedId;
}
