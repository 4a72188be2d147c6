import QtQuick
import Qt5Compat.GraphicalEffects

// Shows contentItem clipped to rounded corners: all four (a plain rounded rectangle, limited
// to half the shorter side) or the corners chosen in radiusCorners (six pieces, not limited).
// The content follows the shape's look state when it binds its state to its parent's.
Item {
    id: root

    property int radius: 0
    property Component contentItem
    property bool enableMouse: false
    property alias itemContent: loader.item
    property int defaultCorners: Qt.AlignLeft | Qt.AlignRight | Qt.AlignTop | Qt.AlignBottom
    property int radiusCorners: defaultCorners

    signal clicked()
    signal entered()
    signal exited()
    signal pressed()
    signal released()

    // The state starts empty and becomes "normal" one turn of the event loop after completion.
    Component.onCompleted: Qt.callLater(() => root.state = "normal")

    LookStateMouseArea {
    }

    Loader {
        id: loader
        anchors.fill: parent
        visible: false
        sourceComponent: root.contentItem
        state: root.state
        enabled: root.enabled
    }

    Item {
        id: cornerMask

        readonly property real r: root.radius

        function chosen(flags) {
            return (root.radiusCorners & flags) === flags
        }

        anchors.fill: parent
        visible: false

        Rectangle { x: 0; y: cornerMask.r; width: root.width; height: root.height - 2 * cornerMask.r; color: "black" }
        Rectangle { x: cornerMask.r; y: 0; width: root.width - 2 * cornerMask.r; height: root.height; color: "black" }
        Rectangle {
            x: 0; y: 0; width: 2 * cornerMask.r; height: width; color: "black"
            radius: cornerMask.chosen(Qt.AlignLeft | Qt.AlignTop) ? cornerMask.r : 0
        }
        Rectangle {
            x: root.width - 2 * cornerMask.r; y: 0; width: 2 * cornerMask.r; height: width; color: "black"
            radius: cornerMask.chosen(Qt.AlignRight | Qt.AlignTop) ? cornerMask.r : 0
        }
        Rectangle {
            x: 0; y: root.height - 2 * cornerMask.r; width: 2 * cornerMask.r; height: width; color: "black"
            radius: cornerMask.chosen(Qt.AlignLeft | Qt.AlignBottom) ? cornerMask.r : 0
        }
        Rectangle {
            x: root.width - 2 * cornerMask.r; y: root.height - 2 * cornerMask.r
            width: 2 * cornerMask.r; height: width; color: "black"
            radius: cornerMask.chosen(Qt.AlignRight | Qt.AlignBottom) ? cornerMask.r : 0
        }
    }

    Rectangle {
        id: roundMask
        anchors.fill: parent
        radius: root.radius
        smooth: true
        visible: false
    }

    OpacityMask {
        anchors.fill: loader
        source: loader
        maskSource: root.radiusCorners === root.defaultCorners ? roundMask : cornerMask
        visible: true
        antialiasing: true
    }
}
