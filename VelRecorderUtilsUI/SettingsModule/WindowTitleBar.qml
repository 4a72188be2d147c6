import QtQuick
import VelRecorderUtilsUI

// The 60 px title bar of the shared windows: it moves its window when dragged, shows the title
// (centred beside the macOS buttons on macOS, at `titleLeftMargin` elsewhere), a close button
// and the line under it. Both close controls emit `closeClicked`.
SystemMoveMouseArea {
    id: bar

    property alias title: titleText.text
    property alias titleItem: titleText
    property int titleLeftMargin: 24
    readonly property bool isMacOS: Qt.platform.os === "osx"

    signal closeClicked()

    height: 60

    Loader {
        anchors.left: parent.left
        anchors.leftMargin: bar.titleLeftMargin
        anchors.verticalCenter: parent.verticalCenter
        active: bar.isMacOS
        sourceComponent: MacSystemBtns {
            onCloseClicked: bar.closeClicked()
        }
    }

    NaroText {
        id: titleText
        objectName: "windowTitle"
        anchors.verticalCenter: parent.verticalCenter
        x: bar.isMacOS ? (parent.width - width) / 2 : bar.titleLeftMargin
        font.pixelSize: 18
        font.weight: Font.Medium
        color: NaroTheme.textColor
    }

    WindowCloseButton {
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        visible: !bar.isMacOS
        onClicked: bar.closeClicked()
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: NaroTheme.borderColor
    }
}
