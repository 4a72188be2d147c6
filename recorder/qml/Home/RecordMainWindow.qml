import QtQuick
import QtQuick.Layouts
import VelRecorderUtilsUI
import "../DeviceMenu"
import "../Camera"
import "../InfoEvent/InfoRecord.js" as InfoRecord

// The home window: the title bar over one row with the three ways to record, the camera,
// microphone and system-sound buttons, and the recording options. The recording flow answers
// selectRecordType; the device buttons hand their choice to the engine themselves.
MainWindow {
    id: homeWindow

    signal selectRecordType(var recordType)
    signal permissionRequired()

    property alias currentWebcamDeviceId: cameraButton.currentWebcamDeviceId

    // Only macOS asks the user for capture permissions; elsewhere there is nothing to check.
    function checkPermissionsBeforeRecord() {
        if (Qt.platform.os !== "osx")
            return true
        if (typeof gNativeEvent === "undefined" || gNativeEvent === null)
            return true
        const statuses = [gNativeEvent.getCameraPermissionStatus(), gNativeEvent.getMicrophonePermissionStatus(),
                          gNativeEvent.getScreenPermissionStatus(), gNativeEvent.getAccessibilityPermissionStatus()]
        for (const status of statuses) {
            if (status !== 0) {
                permissionRequired()
                return false
            }
        }
        return true
    }

    function __chooseRecordType(mode, recordType) {
        if (!checkPermissionsBeforeRecord())
            return
        try {
            InfoRecord.selectRecordMode(mode)
        } catch (error) {
        }
        selectRecordType(recordType)
    }

    Component.onCompleted: showScreenCenter()

    // The rounded panel and its shadow, outside the clipped content so the shadow reaches the
    // window's transparent margin.
    Rectangle {
        id: panel
        objectName: "homePanel"
        x: content.x
        y: content.y
        width: content.width
        height: content.height
        radius: 20
        color: NaroTheme.aideAltColor
        border.width: 1
        border.color: NaroTheme.borderColor
        layer.enabled: NaroTheme.layerEnable
        layer.effect: NaroGlow {}
    }

    Item {
        id: content
        objectName: "homeContent"
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.topMargin: 10
        anchors.rightMargin: 10
        anchors.bottomMargin: 30
        clip: true

        Image {
            anchors.fill: parent
            source: "qrc:/images/main/recordMain.png"
            sourceSize: Qt.size(1990, 312)
        }

        RecordMainHeader {
            id: header
            objectName: "homeHeader"
            width: parent.width
            height: 48
            moveTargetWindow: homeWindow
        }

        RowLayout {
            id: controls
            objectName: "homeControls"
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 20
            spacing: 10

            RecordTypeButton {
                objectName: "displayTypeButton"
                Layout.preferredWidth: 86
                Layout.preferredHeight: 68
                text: qsTranslate("QObject", "Display")
                iconSource: "qrc:/images/main/home-display.svg"
                onClicked: homeWindow.__chooseRecordType("Display", "Screen")
            }
            RecordTypeButton {
                objectName: "customTypeButton"
                Layout.preferredWidth: 86
                Layout.preferredHeight: 68
                text: qsTranslate("QObject", "Custom")
                iconSource: "qrc:/images/main/home-custom.svg"
                onClicked: homeWindow.__chooseRecordType("Custom", "Custom")
            }
            RecordTypeButton {
                objectName: "windowTypeButton"
                Layout.preferredWidth: 86
                Layout.preferredHeight: 68
                text: qsTranslate("QObject", "Window")
                iconSource: "qrc:/images/main/home-window.svg"
                onClicked: homeWindow.__chooseRecordType("Window", "Window")
            }
            Rectangle {
                Layout.preferredWidth: 1
                Layout.preferredHeight: 44
                Layout.alignment: Qt.AlignVCenter
                color: NaroTheme.splitLineColor
            }
            DeviceCameraButton {
                id: cameraButton
                objectName: "cameraButton"
                Layout.preferredWidth: 120
                Layout.preferredHeight: 68
                Layout.fillWidth: true
                onCameraAccessBlocked: homeWindow.permissionRequired()
            }
            DeviceMicrophoneButton {
                id: microphoneButton
                objectName: "microphoneButton"
                Layout.preferredWidth: 120
                Layout.preferredHeight: 68
                Layout.fillWidth: true
                onPermissionRequired: homeWindow.permissionRequired()
            }
            DeviceSoundButton {
                id: soundButton
                objectName: "soundButton"
                Layout.preferredWidth: 120
                Layout.preferredHeight: 68
                Layout.fillWidth: true
                onPermissionRequired: homeWindow.permissionRequired()
            }
            IconTipButton {
                id: optionsButton
                objectName: "optionsButton"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                fontText: "\ue60a"
                fontSize: 32
                addMargins: true
                toolTipText: qsTranslate("QObject", "Settings")
                onClicked: {
                    try {
                        InfoRecord.clickSet()
                    } catch (error) {
                    }
                    optionsMenu.showTargBottom(optionsButton)
                }
            }
        }
    }

    // The two recording options; each row shows and flips its setting.
    NaroWindowMenu {
        id: optionsMenu
        objectName: "optionsMenu"

        NaroMenuItem {
            objectName: "hideDesktopIconsItem"
            text: qsTranslate("QObject", "Hide desktop icons during recording")
            checkable: false
            leftCheckedIconVisible: true
            customChecked: gNaroSettings.hideDesktopIcons
            onClicked: gNaroSettings.hideDesktopIcons = !gNaroSettings.hideDesktopIcons
        }
        NaroMenuItem {
            objectName: "hideTaskbarItem"
            text: qsTranslate("QObject", "Hide taskbar during recording")
            checkable: false
            leftCheckedIconVisible: true
            customChecked: gNaroSettings.hideTaskbar
            onClicked: gNaroSettings.hideTaskbar = !gNaroSettings.hideTaskbar
        }
    }
}
