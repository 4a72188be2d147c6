import QtQuick
import QtQuick.Shapes

// A filled, stroked shape with its own radius per corner: cornersRadius lists top-left,
// top-right, bottom-right, bottom-left. Each corner is a quadratic curve through the
// rectangle's own corner; the radii are used as given, so oversized ones fold the outline.
// Drawn through a multisampled layer to smooth the curves.
Shape {
    id: root

    property var cornersRadius
    property color color: "#0DA1BBFF"
    property color borderColor: "transparent"
    property int borderWidth: 1

    layer.enabled: true
    layer.samples: 4
    layer.smooth: true

    ShapePath {
        id: outline

        readonly property real r0: root.cornersRadius ? root.cornersRadius[0] : 0
        readonly property real r1: root.cornersRadius ? root.cornersRadius[1] : 0
        readonly property real r2: root.cornersRadius ? root.cornersRadius[2] : 0
        readonly property real r3: root.cornersRadius ? root.cornersRadius[3] : 0

        fillColor: root.color
        strokeColor: root.borderColor
        strokeWidth: root.borderWidth

        startX: 0
        startY: outline.r0
        PathQuad { x: outline.r0; y: 0; controlX: 0; controlY: 0 }
        PathLine { x: root.width - outline.r1; y: 0 }
        PathQuad { x: root.width; y: outline.r1; controlX: root.width; controlY: 0 }
        PathLine { x: root.width; y: root.height - outline.r2 }
        PathQuad { x: root.width - outline.r2; y: root.height; controlX: root.width; controlY: root.height }
        PathLine { x: outline.r3; y: root.height }
        PathQuad { x: 0; y: root.height - outline.r3; controlX: 0; controlY: root.height }
        PathLine { x: 0; y: outline.r0 }
    }
}
