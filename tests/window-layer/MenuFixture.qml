import QtQuick
import QtQuick.Templates as T
import VelRecorderUtilsUI

// A window of the program with a button that opens a window menu below it.
NaroWindow {
    id: window
    objectName: "programWindow"

    property alias menu: menu
    property alias opener: opener
    property int clicks: 0
    property int menuShows: 0
    property int menuHides: 0

    flags: Qt.Window | Qt.FramelessWindowHint
    x: 100
    y: 100
    width: 900
    height: 600

    MouseArea {
        anchors.fill: parent
        onClicked: window.clicks++
    }

    NaroButton {
        id: opener
        x: 40
        y: 40
        text: "Camera"
        onClicked: if (menu.isEnableShow) menu.showTargBottom(opener)
    }

    NaroWindowMenu {
        id: menu
        objectName: "windowMenu"
        onVisibleChanged: visible ? window.menuShows++ : window.menuHides++
        NaroMenuItem { text: "Built-in camera"; T.ButtonGroup.group: menu.buttonGroup }
        NaroMenuItem { text: "USB camera"; T.ButtonGroup.group: menu.buttonGroup }
    }
}
