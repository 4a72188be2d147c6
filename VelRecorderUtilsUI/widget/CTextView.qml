import QtQuick
import Toou2D

// A label whose colour, size, weight, opacity and font come from the theme files. With
// enableMouse its mouse area drives the state (hover, press) and reports what the user did.
Text {
    id: root

    property bool enableMouse: false
    property bool enableAnimation: false
    property alias groupName: binder.groupName
    readonly property alias mouseArea: area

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
        id: area
        anchors.fill: parent
        enabled: root.enableMouse
        visible: root.enableMouse
        hoverEnabled: root.enableMouse
        cursorShape: containsMouse ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.clicked()
        onPressed: {
            root.state = "press"
            root.pressed()
        }
        onReleased: {
            root.state = containsMouse ? "hover" : "normal"
            root.released()
        }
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
        className: "CTextView"
        state: root.enabled ? root.state : "disable"

        property int family: 0
        property alias color: root.color
        property alias bold: root.font.bold
        property alias opacity: root.opacity
        property alias weight: root.font.weight
        property alias pixelSize: root.font.pixelSize

        Component.onCompleted: {
            initialize()
            const name = fontFamilyName(family)
            if (name !== "")
                root.font.family = name
        }
    }
}
