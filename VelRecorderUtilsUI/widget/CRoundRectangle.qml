import QtQuick

// A theme-bound rectangle whose corners are rounded one by one: radiusCorners holds the
// alignment flags of the rounded corners; a square in the rectangle's colour covers each
// corner that is not rounded.
CRectangle {
    id: root

    property int radiusCorners: Qt.AlignLeft | Qt.AlignRight | Qt.AlignTop | Qt.AlignBottom

    QtObject {
        id: corners
        function aligns(direction) {
            return (root.radiusCorners & direction) === direction
        }
    }

    Repeater {
        model: [
            { x: 0, y: 0, flags: Qt.AlignLeft | Qt.AlignTop },
            { x: 1, y: 0, flags: Qt.AlignRight | Qt.AlignTop },
            { x: 0, y: 1, flags: Qt.AlignLeft | Qt.AlignBottom },
            { x: 1, y: 1, flags: Qt.AlignRight | Qt.AlignBottom }
        ]
        Rectangle {
            required property var modelData
            x: modelData.x * (root.width - root.radius)
            y: modelData.y * (root.height - root.radius)
            width: root.radius
            height: root.radius
            color: root.color
            visible: !corners.aligns(modelData.flags)
        }
    }
}
