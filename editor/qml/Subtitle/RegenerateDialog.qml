import QtQuick
import QtQuick.Controls
import QtQuick.Window
import VelRecorderUtilsUI 1.0

// Asks before a new generation replaces the subtitles and the edits made to them.
Window {
    id: dialog
    objectName: "regenerateDialog"

    readonly property bool isWinOS: Qt.platform.os === "windows" || Qt.platform.os === "winrt"
    readonly property alias popup: popup

    signal sureRegenerate()

    flags: (isWinOS ? Qt.SubWindow : Qt.Dialog) | Qt.FramelessWindowHint | Qt.NoDropShadowWindowHint
    modality: Qt.ApplicationModal
    color: "transparent"
    title: qsTr("Re-generate")

    function openDialog() {
        if (typeof mainWindow !== "undefined" && mainWindow) {
            x = mainWindow.x + Math.round((mainWindow.width - width) / 2)
            y = mainWindow.y + Math.round((mainWindow.height - height) / 2)
        }
        show()
        raise()
        requestActivate()
        popup.open()
    }

    function closeDialog() {
        popup.close()
        dialog.close()
    }

    MPopup {
        id: popup
        objectName: "regeneratePopup"
        modal: true
        closePolicy: Popup.NoAutoClose
        radiusModalBg: 4
        widthModalBg: dialog.width
        heightModalBg: dialog.height
        padding: 30

        contentItem: Column {
            width: 340
            spacing: 20

            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                source: "qrc:/images/subtitle/icon-tips.png"
            }
            NaroText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("After regenerating, all previous subtitles and your modifications will be lost.")
                color: NaroTheme.currentTheme === 1 ? "#FF1E252E" : "white"
                font.pixelSize: NaroTheme.fontSizeTiny
            }
            Row {
                id: buttons
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                readonly property real buttonWidth: Math.max(102, Math.max(sureText.implicitWidth, cancelText.implicitWidth) + 24)

                MRectangle {
                    objectName: "regenerateSureButton"
                    width: buttons.buttonWidth
                    height: 32
                    radius: 8
                    enableMouse: true
                    normalBgColor: "#1AA1BBFF"
                    hoverBgColor: "#33A1BBFF"
                    onClicked: {
                        dialog.sureRegenerate()
                        dialog.closeDialog()
                    }
                    NaroText {
                        id: sureText
                        anchors.centerIn: parent
                        text: qsTr("Re-generate")
                        color: NaroTheme.currentTheme === 1 ? "#FF1E252E" : "white"
                        font.pixelSize: NaroTheme.fontSizeTiny
                    }
                }
                MRectangle {
                    objectName: "regenerateCancelButton"
                    width: buttons.buttonWidth
                    height: 32
                    radius: 8
                    enableMouse: true
                    normalBgColor: "#FF2E4BFF"
                    hoverBgColor: "#FF3B76FF"
                    onClicked: dialog.closeDialog()
                    NaroText {
                        id: cancelText
                        anchors.centerIn: parent
                        text: qsTr("Cancel")
                        color: "white"
                        font.pixelSize: NaroTheme.fontSizeTiny
                    }
                }
            }
        }
    }
}
