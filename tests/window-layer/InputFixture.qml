import QtQuick
import VelRecorderUtilsUI

// A frameless window with a title bar that moves it and a border that resizes it.
NaroWindow {
    id: window
    objectName: "inputWindow"

    property alias useSystemMove: titleBar.useSystemMove

    flags: Qt.Window | Qt.FramelessWindowHint
    minimumWidth: 200
    minimumHeight: 150
    x: 300
    y: 250
    width: 400
    height: 300

    Rectangle {
        anchors.fill: parent
        anchors.margins: window.margins
        color: "#3B76FF"
        SystemMoveMouseArea {
            id: titleBar
            objectName: "titleBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 40
        }
    }
    NaroWindowResizeBorder {
        targetWindow: window
    }
}
