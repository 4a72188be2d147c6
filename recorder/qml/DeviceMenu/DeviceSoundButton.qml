import QtQuick
import OrvaneEngine 1.0
import OrvaneRecordUI 1.0
import VelRecorderUtilsUI
import "../InfoEvent/InfoRecord.js" as InfoRecord

// The system-sound choice: one output device (device mode), the applications the user ticks
// (application mode), or none. Restored at start, saved on every change, handed to the engine.
DeviceIconButton {
    id: root

    // An output device's id, "None" while applications are chosen, empty for no system sound.
    property string currentAudioOutputDeviceId: ""
    property string currentAudioOutputDeviceName: ""

    signal permissionRequired()

    readonly property string __settingsKey: "Orvane/SelectedAudioOutputDeviceId"
    readonly property var __devices: OrvaneEngine.audioOutputDeviceListModel
    readonly property var __apps: OrvaneEngine.audioAppSourceListModel

    iconFontText: OrvaneEngine.systemAudioEnabled ? "\ue60c" : "\ue640"
    text: currentAudioOutputDeviceName !== "" ? currentAudioOutputDeviceName : qsTranslate("QObject", "System Sound")
    enableButton: deviceRepeater.count > 0

    function hasSystemAudioPermission() {
        if (Qt.platform.os !== "osx")
            return true
        return typeof gNativeEvent !== "undefined" && gNativeEvent !== null
               && gNativeEvent.getScreenPermissionStatus() === 0
    }

    // Refuses a choice without permission (macOS only): the menu goes and the guide is asked for.
    function __permitted() {
        if (hasSystemAudioPermission())
            return true
        menu.hide()
        permissionRequired()
        return false
    }

    function __chooseDevice(device) {
        currentAudioOutputDeviceId = device.id
        currentAudioOutputDeviceName = device.name
        __devices.selectDeviceById(device.id)
    }

    function __clear() {
        currentAudioOutputDeviceId = ""
        currentAudioOutputDeviceName = ""
        OrvaneEngine.systemAudioEnabled = false
    }

    // The row matching `wanted` (a device's id or a test of its device), or null.
    function __findDevice(wanted) {
        for (let row = 0; row < __devices.rowCount(); ++row) {
            const device = __devices.deviceAt(row)
            if (typeof wanted === "function" ? wanted(device) : device.id === wanted)
                return device
        }
        return null
    }

    function __restoreSaved(savedId) {
        const device = __findDevice(savedId) || __findDevice(d => d.isDefault)
        if (!device) {
            __clear()
            return
        }
        __chooseDevice(device)
        OrvaneEngine.systemAudioEnabled = true
    }

    function chooseDevice(deviceId) {
        if (!__permitted())
            return
        const device = __findDevice(deviceId)
        if (!device)
            return
        __apps.deselectAll()
        OrvaneEngine.systemAudioEnabled = true
        OrvaneEngine.audioSourceMode = OrvaneEngine.AudioSourceMode_Device
        __chooseDevice(device)
        gNaroSettings.setValue(__settingsKey, device.id)
        menu.hide()
    }

    function openApps() {
        if (!__permitted())
            return
        appMenu.open()
    }

    function toggleApp(row, selected) {
        if (!__permitted())
            return
        currentAudioOutputDeviceId = "None"
        currentAudioOutputDeviceName = qsTranslate("QObject", "From app audio")
        OrvaneEngine.audioSourceMode = OrvaneEngine.AudioSourceMode_App
        OrvaneEngine.systemAudioEnabled = true
        __apps.setSelected(row, !selected)
        gNaroSettings.setValue(__settingsKey, "None")
    }

    function chooseNone() {
        __apps.deselectAll()
        __clear()
        gNaroSettings.setValue(__settingsKey, "")
        menu.hide()
    }

    onClicked: {
        if (!enableButton)
            return
        try {
            InfoRecord.home("Click_SystemAudio")
        } catch (error) {
        }
        OrvaneEngine.refreshAvailableAudioOutputDevices()
        // A rebuilt list selects the system default; the engine keeps recording the named one.
        if (currentAudioOutputDeviceId !== "" && currentAudioOutputDeviceId !== "None")
            __devices.selectDeviceById(currentAudioOutputDeviceId)
        OrvaneEngine.refreshAvailableAudioApps()
        menu.showTargBottom(root)
    }

    Component.onCompleted: {
        OrvaneEngine.refreshAvailableAudioOutputDevices()
        const savedId = gNaroSettings.value(__settingsKey, "None")
        if (!hasSystemAudioPermission()) {
            __clear()
            return
        }
        if (savedId === "None") {
            const device = __findDevice(d => d.isDefault)
            if (device) {
                __chooseDevice(device)
                OrvaneEngine.systemAudioEnabled = true
            } else if (__devices.rowCount() === 0) {
                // Nothing to record from: the switch must not claim system sound.
                __clear()
            }
        } else if (!savedId) {
            const device = __findDevice(d => d.isDefault) || (__devices.rowCount() > 0 ? __devices.deviceAt(0) : null)
            if (!device) {
                __clear()
                return
            }
            __chooseDevice(device)
            OrvaneEngine.systemAudioEnabled = true
            gNaroSettings.setValue(__settingsKey, device.id)
        } else {
            Qt.callLater(() => root.__restoreSaved(savedId))
        }
    }

    NaroWindowMenu {
        id: menu
        objectName: "soundMenu"
        // Room in the menu's window for the application sub-menu beside it.
        addSize: Qt.size(appMenu.implicitWidth, Math.max(0, appMenu.implicitHeight - 64))
        onVisibleChanged: {
            if (!visible)
                appMenu.close()
        }

        DeviceMenuRows {
            id: deviceRepeater
            model: root.__devices
            delegate: NaroMenuItem {
                required property string deviceId
                required property string deviceName
                objectName: "outputDeviceRow"
                width: parent ? parent.width : implicitWidth
                text: deviceName
                checkable: false
                leftCheckedIconVisible: true
                customChecked: deviceId === root.currentAudioOutputDeviceId
                onClicked: root.chooseDevice(deviceId)
            }
        }
        NaroMenuItem {
            id: appsRow
            objectName: "selectAppsRow"
            visible: appRepeater.count > 0
            text: qsTranslate("QObject", "Select apps to record audio")
            checkable: false
            enabledSubMenu: true
            leftCheckedIconVisible: true
            customChecked: root.__apps.selectedSessionIds.length > 0
            onClicked: root.openApps()

            NaroMenu {
                id: appMenu
                objectName: "appMenu"
                x: appsRow.width + 10
                y: 0

                DeviceMenuRows {
                    id: appRepeater
                    model: AppSortFilterProxyModel {
                        id: appProxy
                        model: root.__apps
                    }
                    delegate: NaroCheckBox {
                        required property int index
                        required property string displayName
                        required property bool isSelected
                        objectName: "appCheckBox"
                        width: parent ? parent.width : implicitWidth
                        text: displayName
                        checked: isSelected
                        onClicked: {
                            root.toggleApp(appProxy.getGlobalCurrentIndex(index), isSelected)
                            // The click flipped the box itself; it follows the list again.
                            checked = Qt.binding(() => isSelected)
                        }
                    }
                }
            }
        }
        NaroMenuItem {
            objectName: "noSystemSoundRow"
            text: qsTranslate("QObject", "Don't record System Sound")
            checkable: false
            leftCheckedIconVisible: true
            customChecked: !OrvaneEngine.systemAudioEnabled
            onClicked: root.chooseNone()
        }
    }
}
