import QtQuick
import Qt5Compat.GraphicalEffects

// Draws its content component clipped to a rectangle whose corners are rounded one by one
// (radiusCorners holds the alignment flags of the rounded corners). The content gets the
// shape's state and enabled, so theme-bound content follows hover and press.
Item {
    id: root

    property int radius: 0
    property Component contentItem
    property bool enableMouse: false
    property alias itemContent: srcItem.item
    property int defaultCorners: Qt.AlignLeft | Qt.AlignRight | Qt.AlignTop | Qt.AlignBottom
    property int radiusCorners: defaultCorners

    signal clicked()
    signal entered()
    signal exited()
    signal pressed()
    signal released()

    function aligns(direction) {
        return (radiusCorners & direction) === direction
    }

    // "normal" from the next turn of the event loop on, as the widgets built on it expect.
    Component.onCompleted: Qt.callLater(() => root.state = "normal")

    MouseArea {
        id: mouseArea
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

    Loader {
        id: srcItem
        anchors.fill: parent
        visible: false
        sourceComponent: root.contentItem
        state: root.state
        enabled: root.enabled
        // The content takes the shape's state, so theme-bound content follows hover and press.
        onLoaded: item.state = Qt.binding(() => srcItem.state)
    }

    Item {
        id: maskItem
        anchors.fill: parent
        visible: false
        Repeater {
            model: [
                { x: 0, y: 1, w: 2, h: 1, flags: -1 },
                { x: 1, y: 0, w: 1, h: 2, flags: -1 },
                { x: 0, y: 0, w: 0, h: 0, flags: Qt.AlignLeft | Qt.AlignTop },
                { x: 2, y: 0, w: 0, h: 0, flags: Qt.AlignRight | Qt.AlignTop },
                { x: 0, y: 2, w: 0, h: 0, flags: Qt.AlignLeft | Qt.AlignBottom },
                { x: 2, y: 2, w: 0, h: 0, flags: Qt.AlignRight | Qt.AlignBottom }
            ]
            // x and y: 0 the near edge, 1 one radius in, 2 two radii before the far edge.
            // w and h: 0 two radii, 1 the full size less two radii, 2 the full size.
            Rectangle {
                required property var modelData
                readonly property int r: root.radius
                x: [0, r, root.width - 2 * r][modelData.x]
                y: [0, r, root.height - 2 * r][modelData.y]
                width: [2 * r, root.width - 2 * r, root.width][modelData.w]
                height: [2 * r, root.height - 2 * r, root.height][modelData.h]
                radius: modelData.flags >= 0 && root.aligns(modelData.flags) ? r : 0
                color: "black"
            }
        }
    }

    Rectangle {
        id: maskItemRect
        anchors.fill: parent
        visible: false
        radius: root.radius
        smooth: true
        color: "black"
    }

    OpacityMask {
        anchors.fill: srcItem
        source: srcItem
        antialiasing: true
        maskSource: root.radiusCorners === root.defaultCorners ? maskItemRect : maskItem
    }
}
