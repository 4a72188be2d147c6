#pragma once

#include "devices/ObjectListModel.h"

#include <QString>

#include "values/AudioDeviceInfo.h"

// What the output-device and the microphone lists share: devices keyed by id, one selected
// row (the first default device to arrive, unless something is selected already).
class VELRECORDER_CORE_EXPORT AudioDeviceListModel : public ObjectListModel
{
    Q_OBJECT
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE selectDevice NOTIFY selectedIndexChanged)
    Q_PROPERTY(QString selectedDeviceId READ selectedDeviceId NOTIFY selectedDeviceIdChanged)

public:
    ~AudioDeviceListModel() override;

    Q_INVOKABLE int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE bool addDevice(AudioDeviceInfo *device);
    Q_INVOKABLE bool removeDevice(const QString &deviceId);
    Q_INVOKABLE void clear();
    Q_INVOKABLE AudioDeviceInfo *deviceAt(int index) const;
    Q_INVOKABLE void selectDevice(int index);
    Q_INVOKABLE void selectDeviceById(const QString &deviceId);

    int selectedIndex() const { return m_selectedIndex; }
    QString selectedDeviceId() const;

signals:
    void selectedIndexChanged();
    void selectedDeviceIdChanged();

protected:
    // Role numbers from 257 in the order id, name, isDefault, [isLoopback,] isSelected.
    AudioDeviceListModel(bool hasLoopbackRole, QObject *parent);

private:
    int isSelectedRole() const { return Qt::UserRole + (m_hasLoopbackRole ? 5 : 4); }

    const bool m_hasLoopbackRole;
    int m_selectedIndex = -1;
};
