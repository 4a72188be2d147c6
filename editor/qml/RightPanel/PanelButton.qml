import QtQuick
import VelRecorderUtilsUI

// A 32-pixel panel button with an optional icon; disabled, its content is dimmed and it takes
// no clicks.
Rectangle {
    id: button

    property alias text: label.text
    property string iconSource: ""
    property string iconHoverSource: ""
    property color normalColor: "#FF2E4BFF"
    property color hoverColor: "#FF3B76FF"
    readonly property bool hovered: mouse.containsMouse

    signal clicked()

    implicitHeight: 32
    radius: 8
    color: enabled && (mouse.containsMouse || mouse.pressed) ? hoverColor : normalColor

    Row {
        anchors.centerIn: parent
        spacing: 6
        opacity: button.enabled ? 1 : 0.4

        Image {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.iconSource !== ""
            width: 20
            height: 20
            source: button.hovered && button.iconHoverSource !== "" ? button.iconHoverSource : button.iconSource
        }
        NaroText {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            color: "#FFFFFF"
            font.pixelSize: 14
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
