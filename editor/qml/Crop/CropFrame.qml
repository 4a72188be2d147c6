import QtQuick
import QtQuick.Shapes
import "CropGeometry.js" as Geometry

// The crop frame over the still: a dashed border with eight handles, moved by a drag inside it
// and resized by the grips on its border, always within the crop area.
Item {
    id: frame

    property real areaWidth: 0
    property real areaHeight: 0
    readonly property color lineColor: "#FF00DEC0"

    function current() { return Geometry.rect(x, y, width, height) }

    function take(rect) {
        x = rect.x
        y = rect.y
        width = rect.width
        height = rect.height
    }

    // A step of grip `grip` by (dx, dy) pixels.
    function resizeBy(grip, dx, dy) {
        take(Geometry.resized(current(), grip, dx, dy, areaWidth, areaHeight))
    }

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: frame.lineColor
            strokeWidth: 2
            fillColor: "transparent"
            strokeStyle: ShapePath.DashLine
            // In stroke widths: 3 pixels drawn, 2 left out.
            dashPattern: [1.5, 1]
            startX: 1; startY: 1
            PathLine { x: frame.width - 1; y: 1 }
            PathLine { x: frame.width - 1; y: frame.height - 1 }
            PathLine { x: 1; y: frame.height - 1 }
            PathLine { x: 1; y: 1 }
        }
    }

    MouseArea {
        id: mover
        objectName: "cropMoveArea"
        anchors.fill: parent
        cursorShape: Qt.SizeAllCursor
        property point pressedAt
        onPressed: mouse => pressedAt = Qt.point(mouse.x, mouse.y)
        onPositionChanged: mouse => {
            const next = Geometry.moved(frame.current(), frame.x + mouse.x - pressedAt.x,
                                        frame.y + mouse.y - pressedAt.y, frame.areaWidth, frame.areaHeight)
            frame.x = next.x
            frame.y = next.y
        }
    }

    // Handles at the corners and edge middles, centred 1 pixel inside the frame.
    Repeater {
        model: 8
        Rectangle {
            required property int index
            readonly property var at: [[0, 0], [0.5, 0], [1, 0], [1, 0.5], [1, 1], [0.5, 1], [0, 1], [0, 0.5]][index]
            x: 1 + at[0] * (frame.width - 2) - width / 2
            y: 1 + at[1] * (frame.height - 2) - height / 2
            width: 12
            height: 12
            radius: 6
            color: frame.lineColor
        }
    }

    // Grips: 5 x 5 at the corners, 5-pixel bands along the edges between them.
    Repeater {
        model: 8
        MouseArea {
            required property int index
            readonly property bool atLeft: Geometry.movesLeft(index)
            readonly property bool atRight: Geometry.movesRight(index)
            readonly property bool atTop: Geometry.movesTop(index)
            readonly property bool atBottom: Geometry.movesBottom(index)
            readonly property bool corner: (atLeft || atRight) && (atTop || atBottom)
            property point pressedAt

            objectName: "cropGrip" + index
            x: atLeft ? -2 : atRight ? frame.width - 3 : 3
            y: atTop ? -2 : atBottom ? frame.height - 3 : 3
            width: (atLeft || atRight) ? 5 : frame.width - 6
            height: (atTop || atBottom) ? 5 : frame.height - 6
            cursorShape: corner ? ((index === 0 || index === 4) ? Qt.SizeFDiagCursor : Qt.SizeBDiagCursor)
                                : ((atTop || atBottom) ? Qt.SizeVerCursor : Qt.SizeHorCursor)
            onPressed: mouse => pressedAt = Qt.point(mouse.x, mouse.y)
            onPositionChanged: mouse => frame.resizeBy(index, mouse.x - pressedAt.x, mouse.y - pressedAt.y)
        }
    }
}
