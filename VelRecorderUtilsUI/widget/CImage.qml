import QtQuick
import Toou2D

// An image whose source and opacity come from the theme files by group and state.
Image {
    id: root

    property bool forbidden: false
    property bool enableMouse: false
    property alias groupName: binder.groupName
    property alias pressAndHoldInterval: area.pressAndHoldInterval

    signal clicked()
    signal entered()
    signal exited()
    signal pressed(var mouse)
    signal released()
    signal pressAndHold()
    signal positionChanged(var mouse)

    asynchronous: true
    state: "normal"
    onGroupNameChanged: binder.initialize()

    MouseArea {
        id: area
        anchors.fill: parent
        enabled: root.enableMouse
        visible: root.enableMouse
        hoverEnabled: root.enableMouse
        cursorShape: containsMouse ? (root.forbidden ? Qt.ForbiddenCursor : Qt.PointingHandCursor)
                                   : Qt.ArrowCursor
        onClicked: if (!root.forbidden) root.clicked()
        onPressed: mouse => {
            if (root.forbidden)
                return
            root.state = "press"
            root.pressed(mouse)
        }
        onReleased: {
            if (root.forbidden)
                return
            root.state = containsMouse ? "hover" : "normal"
            root.released()
        }
        onEntered: {
            if (root.forbidden)
                return
            root.state = "hover"
            root.entered()
        }
        onExited: {
            if (root.forbidden)
                return
            root.state = "normal"
            root.exited()
        }
        onPressAndHold: root.pressAndHold()
        onPositionChanged: mouse => root.positionChanged(mouse)
    }

    TThemeBinder {
        id: binder
        className: "CImage"
        state: root.enabled ? root.state : "disable"

        property alias source: root.source
        property alias opacity: root.opacity

        Component.onCompleted: initialize()
    }
}
