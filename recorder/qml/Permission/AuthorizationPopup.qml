import QtQuick
import QtQuick.Layouts
import VelRecorderUtilsUI

// The macOS permission guide: the four permissions a recording needs, each with its state and a
// button that asks for it, and once a permission asked for here has been granted, the offer to
// restart so that it takes effect. Only a macOS build publishes gNativeEvent and opens it.
NaroWindow {
    id: popup

    readonly property int kAuthorized: 0
    readonly property int kDenied: 1
    property int micStatus: 2
    property int camStatus: 2
    property int scnStatus: 2
    property int accStatus: 2
    // Bits of the permissions whose button was clicked: 1 microphone, 2 camera, 4 screen, 8 keys.
    property int clickedMask: 0
    readonly property bool __mac: Qt.platform.os === "osx"

    width: 700
    height: 580
    modality: Qt.NonModal
    flags: Qt.Dialog | Qt.FramelessWindowHint
    backgroundColor: "#191e22"

    function updateStatus() {
        micStatus = gNativeEvent.getMicrophonePermissionStatus()
        camStatus = gNativeEvent.getCameraPermissionStatus()
        scnStatus = gNativeEvent.getScreenPermissionStatus()
        accStatus = gNativeEvent.getAccessibilityPermissionStatus()
    }

    function open() {
        updateStatus()
        show()
        requestActivate()
    }

    function needsRestart() {
        updateStatus()
        const statuses = [[1, micStatus], [2, camStatus], [4, scnStatus], [8, accStatus]]
        return statuses.some(entry => (clickedMask & entry[0]) !== 0 && entry[1] === kAuthorized)
    }

    function closeWindow() {
        if (needsRestart())
            restartBox.open()
        else
            close()
    }

    function __request(bit, ask) {
        clickedMask |= bit
        ask()
        refreshTimer.restart()
    }

    // A permission granted in the system settings shows when the user comes back.
    Timer {
        id: refreshTimer
        interval: 800
        repeat: true
        running: popup.visible
        onTriggered: popup.updateStatus()
    }

    Connections {
        target: typeof gNativeEvent !== "undefined" ? gNativeEvent : null
        ignoreUnknownSignals: true
        function onPermissionStatusChanged() {
            Qt.callLater(popup.updateStatus)
        }
    }

    NaroMessageBoxPopup {
        id: restartBox
        objectName: "restartQuestion"
        messageText: qsTranslate("QObject", "Restart Orvane")
        subMessageText: qsTranslate("QObject", "Please restart Orvane to apply permissions to the current running app instance.")
        acceptText: qsTranslate("QObject", "Restart")
        cancelText: qsTranslate("QObject", "Later")
        onAccepted: {
            popup.close()
            gNativeEvent.restartApp()
        }
        onRejected: popup.close()
    }

    SystemMoveMouseArea {
        id: titleBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: popup.margins
        height: 44
        dragTarget: popup

        MacSystemBtns {
            visible: popup.__mac
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            onCloseClicked: popup.closeWindow()
        }
        NaroFontButton {
            objectName: "guideClose"
            visible: !popup.__mac
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.top: parent.top
            anchors.topMargin: 8
            fontText: "\ue617"
            fontSize: 26
            onClicked: popup.closeWindow()
        }
    }

    component PermissionRow: RowLayout {
        id: row
        property string glyph
        property int glyphSize: 36
        property alias text: label.text
        property int status: 2
        property string buttonText
        signal requested()

        Layout.fillWidth: true
        Layout.preferredHeight: 36
        spacing: 12

        NaroFontText {
            Layout.preferredWidth: 40
            text: row.glyph
            font.pixelSize: row.glyphSize
            color: NaroTheme.textColor
        }
        NaroText {
            id: label
            Layout.fillWidth: true
            font.pixelSize: 14
            font.weight: Font.Medium
            wrapMode: Text.WordWrap
        }
        NaroButton {
            objectName: "permissionButton"
            visible: row.status !== 0
            state: "Confirm"
            text: row.buttonText
            onClicked: row.requested()
        }
        NaroFontText {
            objectName: "permissionGranted"
            visible: row.status === 0
            text: "\ue63c"
            font.pixelSize: 30
            color: NaroTheme.greenColor
        }
    }

    ColumnLayout {
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.topMargin: 4
        anchors.leftMargin: popup.margins + 48
        anchors.rightMargin: popup.margins + 48
        anchors.bottomMargin: popup.margins + 32
        spacing: 20

        NaroText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTranslate("QObject", "Recording Permissions Disabled")
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        NaroText {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: NaroTheme.textAltMediumColor
            font.pixelSize: 14
            text: qsTranslate("QObject", "Due to the privacy policy of macOS, these permissions are required for Orvane to work properly.")
        }
        NaroText {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: NaroTheme.textAltMediumColor
            font.pixelSize: 13
            text: qsTranslate("QObject", "If screen recording still fails after enabling the toggle, make sure the permission is granted to the current running app instance. Switching launch method or build output path may require granting permission again.")
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: NaroTheme.borderColor
            opacity: 0.5
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 12

            PermissionRow {
                objectName: "microphonePermission"
                glyph: "\ue60d"
                text: qsTranslate("QObject", "Allow Orvane to access the microphone")
                status: popup.micStatus
                buttonText: status === popup.kDenied ? qsTranslate("QObject", "Open Settings") : qsTranslate("QObject", "Grant Access")
                onRequested: popup.__request(1, () => gNativeEvent.authMicrophone())
            }
            PermissionRow {
                objectName: "cameraPermission"
                glyph: "\ue60b"
                text: qsTranslate("QObject", "Allow Orvane to access the camera")
                status: popup.camStatus
                buttonText: status === popup.kDenied ? qsTranslate("QObject", "Open Settings") : qsTranslate("QObject", "Grant Access")
                onRequested: popup.__request(2, () => gNativeEvent.authCamera())
            }
            PermissionRow {
                objectName: "screenPermission"
                glyph: "\ue60c"
                glyphSize: 34
                text: qsTranslate("QObject", "Allow Orvane to access screen recording and system audio")
                status: popup.scnStatus
                buttonText: qsTranslate("QObject", "Open Settings")
                onRequested: popup.__request(4, () => gNativeEvent.authScreen())
            }
            PermissionRow {
                objectName: "accessibilityPermission"
                glyph: "\ue642"
                glyphSize: 32
                text: qsTranslate("QObject", "Allow Orvane to capture shortcut key clicks during recording")
                status: popup.accStatus
                buttonText: status === popup.kDenied ? qsTranslate("QObject", "Open Settings") : qsTranslate("QObject", "Grant Access")
                onRequested: popup.__request(8, () => gNativeEvent.authAccessibility())
            }
        }
        Item {
            Layout.fillHeight: true
        }
        NaroButton {
            objectName: "guideOk"
            Layout.preferredWidth: 120
            Layout.preferredHeight: 32
            Layout.alignment: Qt.AlignHCenter
            state: "Confirm"
            text: qsTranslate("QObject", "OK")
            onClicked: popup.closeWindow()
        }
    }
}
