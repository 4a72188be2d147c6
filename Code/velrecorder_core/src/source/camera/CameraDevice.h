#pragma once

#include <QList>
#include <QString>

// One camera as the platform lists it: the plain description that the device list and the
// capture's start share. deviceId is the stable link of the device node, displayName the
// driver's card name.
struct CameraDevice
{
    QString deviceId;
    QString displayName;
    int index = 0;
    bool isVirtual = false;
    bool isBuiltin = false;
};

using CameraDeviceList = QList<CameraDevice>;

// Device ids that name software cameras, which the capture refuses.
bool cameraDeviceIdLooksVirtual(const QString &deviceId);
