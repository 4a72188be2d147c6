/*
 * Copies one device's description into the object without sending any change signal.
 */
#include "values/AudioDeviceInfo.h"

void AudioDeviceInfo::setValues(const QString &id, const QString &name, bool isDefault, bool isLoopback)
{
    m_id = id;
    m_name = name;
    m_isDefault = isDefault;
    m_isLoopback = isLoopback;
}
