/*
 * Specialises the shared device list for outputs by switching on its loopback role.
 */
#pragma once

#include "devices/AudioDeviceListModel.h"

#include <QtQml/qqmlregistration.h>

// Output devices whose sound can be recorded as system audio.
class VELRECORDER_CORE_EXPORT AudioOutputDeviceListModel : public AudioDeviceListModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum AudioOutputDeviceRoles {
        // Must match the base class's numbers, 257 to 261; IsSelectedRole is 261 because the
        // constructor passes true.
        DeviceIdRole = Qt::UserRole + 1,
        DeviceNameRole,
        IsDefaultRole,
        IsLoopbackRole,
        IsSelectedRole,
    };
    Q_ENUM(AudioOutputDeviceRoles)

    explicit AudioOutputDeviceListModel(QObject *parent = nullptr)
        : AudioDeviceListModel(true, parent)
    {
    }
};
