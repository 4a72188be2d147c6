import QtQuick
import Qt5Compat.GraphicalEffects

// Laid over an item that cannot be rounded itself: paints, at each chosen corner, the part
// outside a quarter circle of radius 18 in the colour of the surface behind. Takes no input.
Item {
    id: root

    property string cornerColor: "#FFFFFF"
    property string ltCornerColor: ""
    property string rtCornerColor: ""
    property string lbCornerColor: ""
    property string rbCornerColor: ""
    property int radiusCorners: Qt.AlignLeft | Qt.AlignRight | Qt.AlignTop | Qt.AlignBottom

    function aligns(direction) {
        return (radiusCorners & direction) === direction
    }

    component Corner: Item {
        id: corner
        // Arc centre, start and end angle, direction and the corner the line runs to, in
        // units of the piece's size.
        property real centreX
        property real centreY
        property real fromAngle
        property real toAngle
        property bool anticlockwise
        property real lineX
        property real lineY
        property string fill

        width: 18
        height: 18

        Rectangle {
            id: colour
            anchors.fill: parent
            visible: false
            color: corner.fill
        }
        Canvas {
            id: shape
            anchors.fill: parent
            visible: false
            onPaint: {
                const ctx = getContext("2d")
                const r = width
                ctx.reset()
                ctx.beginPath()
                ctx.arc(corner.centreX * r, corner.centreY * r, r, corner.fromAngle * Math.PI,
                        corner.toAngle * Math.PI, corner.anticlockwise)
                ctx.lineTo(corner.lineX * width, corner.lineY * height)
                ctx.fillStyle = "black"
                ctx.fill()
            }
        }
        OpacityMask {
            anchors.fill: parent
            source: colour
            maskSource: shape
        }
    }

    Corner {
        objectName: "topLeft"
        anchors.left: parent.left
        anchors.top: parent.top
        visible: root.aligns(Qt.AlignLeft | Qt.AlignTop)
        fill: root.ltCornerColor !== "" ? root.ltCornerColor : root.cornerColor
        centreX: 1; centreY: 1; fromAngle: 1; toAngle: 1.5; anticlockwise: false; lineX: 0; lineY: 0
    }
    Corner {
        objectName: "topRight"
        anchors.right: parent.right
        anchors.top: parent.top
        visible: root.aligns(Qt.AlignRight | Qt.AlignTop)
        fill: root.rtCornerColor !== "" ? root.rtCornerColor : root.cornerColor
        centreX: 0; centreY: 1; fromAngle: -0.5; toAngle: 0; anticlockwise: false; lineX: 1; lineY: 0
    }
    Corner {
        objectName: "bottomLeft"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        visible: root.aligns(Qt.AlignLeft | Qt.AlignBottom)
        fill: root.lbCornerColor !== "" ? root.lbCornerColor : root.cornerColor
        centreX: 1; centreY: 0; fromAngle: -1; toAngle: -1.5; anticlockwise: true; lineX: 0; lineY: 1
    }
    Corner {
        objectName: "bottomRight"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: root.aligns(Qt.AlignRight | Qt.AlignBottom)
        fill: root.rbCornerColor !== "" ? root.rbCornerColor : root.cornerColor
        centreX: 0; centreY: 0; fromAngle: 0.5; toAngle: 0; anticlockwise: true; lineX: 1; lineY: 1
    }
}
