/*
 * Builds on the shared audio device list by passing false to its constructor, and gives QML named
 * role numbers; storage and lookup stay in the base class.
 */
#pragma once

#include "devices/AudioDeviceListModel.h"

#include <QtQml/qqmlregistration.h>

// Input devices for the microphone.
class VELRECORDER_CORE_EXPORT MicrophoneListModel : public AudioDeviceListModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum MicrophoneRoles {
        DeviceIdRole = Qt::UserRole + 1,
        DeviceNameRole,
        IsDefaultRole,
        IsSelectedRole,
    };
    Q_ENUM(MicrophoneRoles)

    explicit MicrophoneListModel(QObject *parent = nullptr)
        : AudioDeviceListModel(false, parent)
    {
    }
};
