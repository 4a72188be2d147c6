import QtQuick
import Qt5Compat.GraphicalEffects

// A picture clipped to a rounded rectangle, round for a square item by default. With an image
// group the theme's picture of that group is shown instead; the plain picture still reports
// loading and errors.
Item {
    id: root

    property alias image: image.source
    property alias radius: mask.radius
    property alias fillMode: image.fillMode
    property alias imageFillMode: image.fillMode
    property alias sourceSize: image.sourceSize
    property alias imageGroupName: cimage.groupName
    property bool enableMouse: false

    signal clicked()
    signal entered()
    signal exited()
    signal imageError()
    signal imageReady()

    MouseArea {
        id: mouseArea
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

    Item {
        anchors.fill: parent

        Image {
            id: image
            anchors.fill: parent
            visible: false
            asynchronous: true
            onStatusChanged: {
                if (status === Image.Error)
                    root.imageError()
                else if (status === Image.Ready)
                    root.imageReady()
            }
        }
        CImage {
            id: cimage
            anchors.fill: parent
            visible: false
            sourceSize: image.sourceSize
            state: root.enabled ? root.state : "disable"
        }
        Rectangle {
            id: mask
            anchors.fill: parent
            visible: false
            color: "black"
            radius: width / 2
        }
        OpacityMask {
            readonly property Item shown: root.imageGroupName !== "" ? cimage : image
            anchors.fill: shown
            source: shown
            maskSource: mask
            antialiasing: true
        }
    }
}
