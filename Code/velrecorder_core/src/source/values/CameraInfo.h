#pragma once

#include "velrecorder_core_global.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One camera device: deviceId is the device node's stable link, displayName its
// human-readable name.
class VELRECORDER_CORE_EXPORT CameraInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("CameraInfo objects are made by their native owners")
    Q_PROPERTY(QString deviceId READ deviceId WRITE setDeviceId NOTIFY deviceIdChanged FINAL)
    Q_PROPERTY(QString displayName READ displayName WRITE setDisplayName NOTIFY displayNameChanged FINAL)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged FINAL)
    Q_PROPERTY(bool isVirtual READ isVirtual WRITE setIsVirtual NOTIFY isVirtualChanged FINAL)
    Q_PROPERTY(bool isBuiltin READ isBuiltin WRITE setIsBuiltin NOTIFY isBuiltinChanged FINAL)

public:
    CameraInfo();

    QString deviceId() const { return m_deviceId; }
    void setDeviceId(const QString &deviceId);
    QString displayName() const { return m_displayName; }
    void setDisplayName(const QString &displayName);
    int index() const { return m_index; }
    void setIndex(int index);
    bool isVirtual() const { return m_isVirtual; }
    void setIsVirtual(bool isVirtual);
    bool isBuiltin() const { return m_isBuiltin; }
    void setIsBuiltin(bool isBuiltin);

signals:
    void deviceIdChanged();
    void displayNameChanged();
    void indexChanged();
    void isVirtualChanged();
    void isBuiltinChanged();

private:
    QString m_deviceId;
    QString m_displayName;
    int m_index = 0;
    bool m_isVirtual = false;
    bool m_isBuiltin = false;
};

// True when the device name looks like a virtual camera (streaming tools, phone bridges):
// the lower-cased name contains one of a fixed list of product words.
VELRECORDER_CORE_EXPORT bool isVirtualCameraName(const QString &name);
