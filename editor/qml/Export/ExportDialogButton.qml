import QtQuick
import VelRecorderUtilsUI

// The one button of the progress and result pages: at least 160 wide, 32 high, its colour
// brightening while hovered or pressed.
Rectangle {
    id: button

    property alias text: caption.text
    property color normalColor: "#FF2E4BFF"
    property color activeColor: "#FF3B76FF"

    signal clicked()

    width: Math.max(160, caption.implicitWidth + 40)
    height: 32
    radius: 8
    color: area.containsMouse || area.pressed ? activeColor : normalColor

    NaroText {
        id: caption
        anchors.centerIn: parent
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: "white"
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
