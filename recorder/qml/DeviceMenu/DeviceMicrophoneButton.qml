import QtQuick
import OrvaneEngine 1.0
import VelRecorderUtilsUI
import "../InfoEvent/InfoRecord.js" as InfoRecord

// The microphone choice: restored at start (the first listed microphone when the saved one is
// gone), changed in the menu, saved, and handed to the engine as its selected row.
DeviceIconButton {
    id: root

    property string currentMicrophoneId: ""
    property string currentMicrophoneName: ""

    signal permissionRequired()

    readonly property string __settingsKey: "Orvane/SelectedMicrophoneId"

    iconFontText: currentMicrophoneId !== "" ? "\ue60d" : "\ue63f"
    text: currentMicrophoneName !== "" ? currentMicrophoneName : qsTranslate("QObject", "Microphone")
    enableButton: true

    function hasMicrophonePermission() {
        if (Qt.platform.os !== "osx")
            return true
        return typeof gNativeEvent !== "undefined" && gNativeEvent !== null
               && gNativeEvent.getMicrophonePermissionStatus() === 0
    }

    function __use(deviceId, deviceName) {
        currentMicrophoneId = deviceId
        currentMicrophoneName = deviceName
        OrvaneEngine.microphoneEnabled = true
        OrvaneEngine.microphoneListModel.selectDeviceById(deviceId)
    }

    function __clear() {
        currentMicrophoneId = ""
        currentMicrophoneName = ""
        OrvaneEngine.microphoneEnabled = false
    }

    function selectFirstMicrophoneIfAny() {
        const list = OrvaneEngine.microphoneListModel
        if (list.rowCount() === 0) {
            __clear()
            return
        }
        const device = list.deviceAt(0)
        __use(device.id, device.name)
        gNaroSettings.setValue(__settingsKey, device.id)
    }

    function __restore(savedId) {
        const list = OrvaneEngine.microphoneListModel
        for (let row = 0; row < list.rowCount(); ++row) {
            const device = list.deviceAt(row)
            if (device.id === savedId) {
                __use(device.id, device.name)
                return
            }
        }
        selectFirstMicrophoneIfAny()
    }

    function chooseMicrophone(deviceId, deviceName) {
        if (!hasMicrophonePermission()) {
            menu.hide()
            permissionRequired()
            return
        }
        __use(deviceId, deviceName)
        gNaroSettings.setValue(__settingsKey, deviceId)
        menu.hide()
    }

    function chooseNone() {
        gNaroSettings.setValue(__settingsKey, "")
        __clear()
        menu.hide()
    }

    onClicked: {
        if (!enableButton)
            return
        try {
            InfoRecord.home("Click_Microphone")
        } catch (error) {
        }
        OrvaneEngine.refreshAvailableMicrophones()
        // A rebuilt list selects the system default; the engine keeps recording the named one.
        if (currentMicrophoneId !== "")
            OrvaneEngine.microphoneListModel.selectDeviceById(currentMicrophoneId)
        menu.showTargBottom(root)
    }

    Component.onCompleted: {
        OrvaneEngine.microphoneEnabled = false
        OrvaneEngine.refreshAvailableMicrophones()
        const savedId = gNaroSettings.value(__settingsKey, "")
        if (!hasMicrophonePermission()) {
            __clear()
            return
        }
        if (savedId)
            Qt.callLater(() => root.__restore(savedId))
        else
            Qt.callLater(() => root.selectFirstMicrophoneIfAny())
    }

    NaroWindowMenu {
        id: menu
        objectName: "microphoneMenu"

        DeviceMenuRows {
            model: OrvaneEngine.microphoneListModel
            delegate: NaroMenuItem {
                required property string deviceId
                required property string deviceName
                objectName: "microphoneRow"
                width: parent ? parent.width : implicitWidth
                text: deviceName
                checkable: false
                leftCheckedIconVisible: true
                customChecked: deviceId === root.currentMicrophoneId
                onClicked: root.chooseMicrophone(deviceId, deviceName)
            }
        }
        NaroMenuItem {
            objectName: "noMicrophoneRow"
            text: qsTranslate("QObject", "Don't record Microphone")
            checkable: false
            leftCheckedIconVisible: true
            customChecked: !OrvaneEngine.microphoneEnabled
            onClicked: root.chooseNone()
        }
    }
}
