/*
 * Treats a device id as virtual when its lower-cased text contains a listed fragment anywhere.
 */
#include "CameraDevice.h"

bool cameraDeviceIdLooksVirtual(const QString &deviceId)
{
    const QString id = deviceId.toLower();
    for (const char *word : {"virtual", "obs", "sw:", "{860bb310"}) {
        if (id.contains(QLatin1String(word)))
            return true;
    }
    return false;
}
