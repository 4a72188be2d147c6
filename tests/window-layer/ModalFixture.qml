import QtQuick
import VelRecorderUtilsUI

// A window of the program and a message box over it.
NaroWindow {
    id: window
    objectName: "programWindow"

    property int clicks: 0
    property alias box: box

    flags: Qt.Window | Qt.FramelessWindowHint
    x: 100
    y: 100
    width: 900
    height: 600

    MouseArea {
        anchors.fill: parent
        onClicked: window.clicks++
    }

    NaroMessageBox {
        id: box
        objectName: "messageBox"
        messageText: "Delete the recording?"
    }
}
