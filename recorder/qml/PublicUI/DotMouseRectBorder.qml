import QtQuick
import QtQuick.Shapes
import VelRecorderUtilsUI

// An edge strip: a dashed line along one edge, an optional dot in its middle, and the mouse
// that resizes by that edge. Without mouse it is a dashed frame edge.
Rectangle {
    id: strip

    property int borderHeight: 12
    property int lineWidth: 2
    property int lineMargin: Math.min((width - 2) / 2, (height - 2) / 2)
    property bool vertical: (edges & Qt.LeftEdge) || (edges & Qt.RightEdge)
    readonly property real lineOffset: (edges & Qt.BottomEdge) || (edges & Qt.RightEdge)
                                       ? lineMargin + lineWidth : lineMargin
    property point lineStartPoint: vertical ? Qt.point(lineOffset, 0) : Qt.point(0, lineOffset)
    property point lineEndPoint: vertical ? Qt.point(lineOffset, height) : Qt.point(width, lineOffset)
    property bool dotVisible: false
    property alias edges: stripMouse.edges
    property alias customAdjust: stripMouse.customAdjust
    property alias resizing: stripMouse.resizing
    property alias enabledMouse: stripMouse.enabled

    signal adjustSized(int edges, rect newRect)

    height: vertical ? implicitHeight : borderHeight
    width: vertical ? borderHeight : implicitWidth
    z: 2
    color: NaroTheme.layerEnable ? "transparent" : "#01000000"

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: strip.lineWidth
            strokeColor: NaroTheme.purpleColorHigh
            strokeStyle: ShapePath.DashLine
            dashPattern: [2, 4]
            fillColor: "transparent"
            startX: strip.lineStartPoint.x
            startY: strip.lineStartPoint.y
            PathLine { x: strip.lineEndPoint.x; y: strip.lineEndPoint.y }
        }
    }

    Rectangle {
        visible: strip.dotVisible
        anchors.centerIn: parent
        width: Math.min(strip.width, strip.height)
        height: width
        radius: width / 2
        color: NaroTheme.purpleColorHigh
    }

    AdjustSizeMouse {
        id: stripMouse
        objectName: "stripMouse"
        anchors.fill: parent
        onAdjustSized: function (edges, newRect) { strip.adjustSized(edges, newRect) }
    }
}
