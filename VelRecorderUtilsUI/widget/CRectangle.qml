import QtQuick
import Toou2D

// A rectangle whose colour, size, radius, opacity and border come from the theme files, by the
// group its user names and its state ("normal", "hover", "press"; "disable" while disabled).
Rectangle {
    id: root

    property bool forbidden: false
    property bool enableMouse: false
    property bool enableAnimation: false
    property alias groupName: binder.groupName

    signal clicked()
    signal entered()
    signal exited()
    signal pressed()
    signal released()

    state: "normal"
    onGroupNameChanged: binder.initialize()

    Behavior on color {
        enabled: root.enableAnimation
        ColorAnimation { duration: 200; easing.type: Easing.InOutQuad }
    }

    MouseArea {
        anchors.fill: parent
        enabled: root.enableMouse
        visible: root.enableMouse
        hoverEnabled: root.enableMouse
        cursorShape: containsMouse ? (root.forbidden ? Qt.ForbiddenCursor : Qt.PointingHandCursor)
                                   : Qt.ArrowCursor
        onClicked: if (!root.forbidden) root.clicked()
        onPressed: {
            if (root.forbidden)
                return
            root.state = "press"
            root.pressed()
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
    }

    TThemeBinder {
        id: binder
        className: "CRectangle"
        state: root.enabled ? root.state : "disable"

        property alias color: root.color
        property alias width: root.width
        property alias height: root.height
        property alias radius: root.radius
        property alias opacity: root.opacity

        TThemeBinder {
            childName: "border"
            target: root.border
            property int width: root.border.width
            property color color: root.border.color
        }

        Component.onCompleted: initialize()
    }
}
