import QtQuick
import Toou2D

// A nine-patch picture from the theme files with a centred themed text, usable as a button.
// The height and the patch borders are the user's.
BorderImage {
    id: root

    property bool enableMouse: false
    property alias groupName: binder.groupName
    property alias textGroupName: label.groupName
    property alias text: label.text
    property int minWidth: 0
    property int gapWidth: 0

    signal clicked()
    signal entered()
    signal exited()

    asynchronous: true
    state: "normal"
    width: Math.max(minWidth, label.contentWidth + 2 * gapWidth)
    onGroupNameChanged: binder.initialize()

    CTextView {
        id: label
        anchors.centerIn: parent
        visible: text !== ""
    }

    MouseArea {
        anchors.fill: parent
        enabled: root.enableMouse
        visible: root.enableMouse
        hoverEnabled: root.enableMouse
        cursorShape: containsMouse ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.clicked()
        onPressed: root.state = "press"
        onReleased: root.state = containsMouse ? "hover" : "normal"
        onEntered: {
            root.state = "hover"
            root.entered()
        }
        onExited: {
            root.state = "normal"
            root.exited()
        }
    }

    TThemeBinder {
        id: binder
        className: "CImage"
        state: root.enabled ? root.state : "disable"

        property alias source: root.source

        Component.onCompleted: initialize()
    }
}
