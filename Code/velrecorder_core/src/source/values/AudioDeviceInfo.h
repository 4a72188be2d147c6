#pragma once

#include "velrecorder_core_global.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One audio endpoint as the device lists show it: an output device (recorded through its
// monitor) or an input device. `id` is the sound server's device name.
class VELRECORDER_CORE_EXPORT AudioDeviceInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AudioDeviceInfo objects are made by their native owners")
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool isDefault READ isDefault CONSTANT)
    Q_PROPERTY(bool isLoopback READ isLoopback CONSTANT)

public:
    AudioDeviceInfo() = default;

    QString id() const { return m_id; }
    QString name() const { return m_name; }
    bool isDefault() const { return m_isDefault; }
    bool isLoopback() const { return m_isLoopback; }

    // Filled once by the enumeration, before anyone sees the object.
    void setValues(const QString &id, const QString &name, bool isDefault, bool isLoopback);

private:
    QString m_id;
    QString m_name;
    bool m_isDefault = false;
    bool m_isLoopback = false;
};
