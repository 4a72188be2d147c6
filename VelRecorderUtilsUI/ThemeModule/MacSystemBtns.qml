import QtQuick
import VelRecorderUtilsUI

// The round close, minimise and maximise/restore buttons of a title bar on macOS. Their glyphs
// show together while the pointer is anywhere over the row. Title bars show this row only when
// the platform is "osx" and their own icon-font buttons elsewhere.
Item {
    id: root

    property bool isShowMinimizeBtn: false
    property bool isShowMaximizeBtn: false
    property bool isMaximizeState: false
    property bool isHover: false

    signal closeClicked()
    signal minimizeClicked()
    signal maximizeClicked()
    signal restoreClicked()

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    width: implicitWidth
    height: implicitHeight

    component RoundButton: Rectangle {
        id: button
        property string glyph
        property color fill
        readonly property bool down: area.pressed
        signal clicked()

        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        radius: 10
        color: down ? Qt.darker(fill, 1.15) : fill
        border.width: 1
        border.color: "#1F000000"

        Image {
            anchors.centerIn: parent
            source: button.glyph
            visible: root.isHover
        }
        MouseArea {
            id: area
            anchors.fill: parent
            onClicked: button.clicked()
        }
    }

    Row {
        id: row
        spacing: 8

        RoundButton {
            objectName: "closeButton"
            fill: "#FF5E57"
            glyph: "qrc:/VelRecorderUtilsUI/images/system/icon_close.png"
            onClicked: root.closeClicked()
        }
        RoundButton {
            objectName: "minimizeButton"
            visible: root.isShowMinimizeBtn
            fill: "#FFFFBB2E"
            glyph: "qrc:/VelRecorderUtilsUI/images/system/icon_minimize.png"
            onClicked: root.minimizeClicked()
        }
        RoundButton {
            objectName: "maximizeButton"
            visible: root.isShowMaximizeBtn && !root.isMaximizeState
            fill: "#FF38C149"
            glyph: "qrc:/VelRecorderUtilsUI/images/system/icon_maximize.png"
            onClicked: root.maximizeClicked()
        }
        RoundButton {
            objectName: "restoreButton"
            visible: root.isShowMaximizeBtn && root.isMaximizeState
            fill: "#FF38C149"
            glyph: "qrc:/VelRecorderUtilsUI/images/system/icon_restore.png"
            onClicked: root.restoreClicked()
        }
    }

    // Tracks the pointer over the whole row and lets every press through to the buttons.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        propagateComposedEvents: true
        onEntered: root.isHover = true
        onExited: root.isHover = false
        onPressed: mouse => mouse.accepted = false
    }
}
