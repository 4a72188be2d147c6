import QtQuick
import QtQuick.Layouts
import VelRecorderUtilsUI

// Says that the camera could not be opened and how to allow the access again.
NaroWindow {
    id: dialog
    objectName: "cameraAccessBlockedDialog"

    signal accepted()

    function accept() {
        accepted()
        close()
    }

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    modality: Qt.ApplicationModal
    width: 832 + 2 * margins
    height: Math.max(631, 631 - 96 + instructions.contentHeight) + 2 * margins

    SystemMoveMouseArea {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: dialog.margins
        height: 40
        dragTarget: dialog

        MacSystemBtns {
            visible: Qt.platform.os === "osx"
            anchors.left: parent.left
            anchors.leftMargin: 15
            anchors.verticalCenter: parent.verticalCenter
            onCloseClicked: dialog.accept()
        }
        NaroFontButton {
            objectName: "blockedDialogClose"
            visible: Qt.platform.os !== "osx"
            anchors.right: parent.right
            anchors.rightMargin: 15
            anchors.top: parent.top
            anchors.topMargin: 15
            fontText: "\ue617"
            fontSize: 28
            onClicked: dialog.accept()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: dialog.margins + 30
        anchors.bottomMargin: dialog.margins + 30
        anchors.leftMargin: dialog.margins + 60
        anchors.rightMargin: dialog.margins + 60
        spacing: 18

        NaroText {
            objectName: "blockedDialogTitle"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTranslate("QObject", "The system is blocking apps from accessing the camera.")
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        Text {
            id: instructions
            objectName: "blockedDialogInstructions"
            Layout.fillWidth: true
            // "#B2FFFFFF" in the dark theme; the light panel needs the dark counterpart.
            color: NaroTheme.contrastAltCenterColor
            font.pixelSize: 15
            font.weight: Font.Medium
            font.family: NaroTheme.currentFontFamily
            lineHeightMode: Text.FixedHeight
            lineHeight: 24
            wrapMode: Text.WordWrap
            textFormat: Text.StyledText
            linkColor: "#3B76FF"
            // On Linux the access is the camera device file's: there is no settings page to link.
            text: Qt.platform.os === "linux"
                  ? qsTranslate("QObject", "1. Your account needs read and write access to the camera's device file (/dev/video0 and the like).<br>"
                                + "2. On most systems that means being in the \"video\" group: sudo usermod -aG video $USER<br>"
                                + "3. Log out and in again, so that the new group takes effect.<br>"
                                + "4. Ensure no applications are currently using the camera.")
                  : qsTranslate("QObject", "1. Go to \"Settings\">\"Privacy\" > \"Camera\". <a href=\"ms-settings:privacy-webcam\">Tap to open privacy settings.</a><br>"
                                + "2. Turn on \"Allow apps to access your camera\".<br>"
                                + "3. Confirm that \"Allow desktop apps to access your camera\" is turned on.<br>"
                                + "4. Ensure no applications are currently using the camera.")
            onLinkActivated: link => Qt.openUrlExternally(link)

            HoverHandler {
                cursorShape: instructions.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 18

            Image {
                anchors.centerIn: parent
                width: Math.min(832, parent.width)
                height: Math.min(344, parent.height)
                source: "qrc:/images/camera-privacy-settings.png"
                sourceSize: Qt.size(1664, 688)
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 32
            Layout.topMargin: 12

            NaroButton {
                objectName: "blockedDialogOk"
                anchors.centerIn: parent
                width: 200
                height: 32
                state: "Confirm"
                text: qsTranslate("QObject", "OK")
                onClicked: dialog.accept()
            }
        }
    }
}
