/*
 * Lists audio devices and tracks the selected one as a row number held by the model, not by the
 * items. Adding, removing, clearing and selecting all adjust m_selectedIndex, where -1 means no
 * selection. The optional loopback role moves the isSelected role by one, so data and roleNames
 * both take that number from isSelectedRole.
 */
#include "devices/AudioDeviceListModel.h"

#include "values/AudioDeviceInfo.h"

namespace {
// These three numbers hold with or without the loopback role; only the later ones depend on it.
enum : int {
    DeviceIdRole = Qt::UserRole + 1,
    DeviceNameRole,
    IsDefaultRole,
};
}

AudioDeviceListModel::AudioDeviceListModel(bool hasLoopbackRole, QObject *parent)
    : ObjectListModel(parent)
    , m_hasLoopbackRole(hasLoopbackRole)
{
}

AudioDeviceListModel::~AudioDeviceListModel()
{
    clear();
}

int AudioDeviceListModel::rowCount(const QModelIndex &parent) const
{
    return ObjectListModel::rowCount(parent);
}

QVariant AudioDeviceListModel::data(const QModelIndex &index, int role) const
{
    if (!isRow(index))
        return {};
    const auto *device = static_cast<const AudioDeviceInfo *>(itemAt(index.row()));
    if (role == DeviceIdRole)
        return device->id();
    if (role == DeviceNameRole)
        return device->name();
    if (role == IsDefaultRole)
        return device->isDefault();
    if (role == isSelectedRole())
        return index.row() == m_selectedIndex;
    // Role 260 is isLoopback only with the flag set. Without it, 260 is isSelected and was
    // answered above; with it, isSelected is 261.
    if (m_hasLoopbackRole && role == Qt::UserRole + 4)
        return device->isLoopback();
    return {};
}

QHash<int, QByteArray> AudioDeviceListModel::roleNames() const
{
    QHash<int, QByteArray> roles{{DeviceIdRole, "deviceId"}, {DeviceNameRole, "deviceName"}, {IsDefaultRole, "isDefault"}};
    if (m_hasLoopbackRole)
        roles.insert(Qt::UserRole + 4, "isLoopback");
    roles.insert(isSelectedRole(), "isSelected");
    return roles;
}

bool AudioDeviceListModel::addDevice(AudioDeviceInfo *device)
{
    const bool added = appendItem(device, [device](const QObject *held) {
        return static_cast<const AudioDeviceInfo *>(held)->id() == device->id();
    }, true);
    // A later default device does not displace an existing selection. The new item is taken to be
    // in the last row.
    if (added && device->isDefault() && m_selectedIndex < 0)
        selectDevice(rowCount() - 1);
    return added;
}

bool AudioDeviceListModel::removeDevice(const QString &deviceId)
{
    const int removed = removeFirst([&deviceId](const QObject *held) {
        return static_cast<const AudioDeviceInfo *>(held)->id() == deviceId;
    });
    if (removed < 0)
        return false;
    if (removed == m_selectedIndex) {
        // The selection is dropped, not passed on to a neighbouring device.
        m_selectedIndex = -1;
        emit selectedIndexChanged();
        emit selectedDeviceIdChanged();
    } else if (removed < m_selectedIndex) {
        // Same device, one row up.
        --m_selectedIndex;
        // With row 3 selected, removing row 1 makes it 2. The device is the same, so
        // selectedDeviceIdChanged stays silent.
        emit selectedIndexChanged();
    }
    return true;
}

void AudioDeviceListModel::clear()
{
    if (!clearItems([this] { m_selectedIndex = -1; }))
        return;
    emit selectedIndexChanged();
    emit selectedDeviceIdChanged();
}

AudioDeviceInfo *AudioDeviceListModel::deviceAt(int index) const
{
    return static_cast<AudioDeviceInfo *>(itemAt(index));
}

void AudioDeviceListModel::selectDevice(int index)
{
    // Any index without a row clears the selection: with 3 rows, both 3 and -2 become -1.
    if (index < -1 || index >= rowCount())
        index = -1;
    if (index == m_selectedIndex)
        return;
    const int previous = m_selectedIndex;
    // Stored before the signals, so a view that reads data in response sees the new state for both
    // rows.
    m_selectedIndex = index;
    const QList<int> roles{isSelectedRole()};
    if (previous >= 0)
        emit dataChanged(this->index(previous), this->index(previous), roles);
    if (index >= 0)
        emit dataChanged(this->index(index), this->index(index), roles);
    emit selectedIndexChanged();
    emit selectedDeviceIdChanged();
}

void AudioDeviceListModel::selectDeviceById(const QString &deviceId)
{
    // An unknown id leaves the current selection alone, unlike an out-of-range index in
    // selectDevice.
    for (int row = 0; row < rowCount(); ++row) {
        if (deviceAt(row)->id() == deviceId) {
            selectDevice(row);
            return;
        }
    }
}

QString AudioDeviceListModel::selectedDeviceId() const
{
    // With nothing selected this asks for row -1, gets null and returns an empty string.
    const AudioDeviceInfo *device = deviceAt(m_selectedIndex);
    return device ? device->id() : QString();
}
