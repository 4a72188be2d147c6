import QtQuick
import VelRecorderUtilsUI

// The nine camera position presets, three per row; the custom position (9) marks none.
Item {
    id: grid

    property int currentType: -1
    readonly property var presetNames: ["Top Left", "Top Center", "Top Right", "Center Left", "Center",
        "Center Right", "Bottom Left", "Bottom Center", "Bottom Right"]

    signal presetClicked(int type, string name)

    implicitHeight: 3 * 56 - 8

    Repeater {
        model: 9
        delegate: Rectangle {
            id: cell
            objectName: "positionCell" + index
            readonly property bool current: grid.currentType === index
            readonly property int column: index % 3
            readonly property int row: Math.floor(index / 3)
            x: column * 94
            y: row * 56
            width: 86
            height: 48
            radius: 10
            readonly property bool lit: mouse.containsMouse || mouse.pressed
            // The Light palette's tiles match the page's other light option boxes.
            color: NaroTheme.currentTheme === 1 ? (current ? "#E3EAFD" : lit ? "#EBEDF1" : "#F0F2F5")
                 : (current ? "#1b2a48" : lit ? "#2b3442" : "#1e252e")
            border.width: current ? 1 : 0
            border.color: "#3466da"

            Image {
                width: 16
                height: 16
                x: cell.column === 0 ? 6 : cell.column === 1 ? (cell.width - width) / 2 : cell.width - width - 6
                y: cell.row === 0 ? 6 : cell.row === 1 ? (cell.height - height) / 2 : cell.height - height - 6
                source: cell.current ? "qrc:/images/camera/icon-blue.png" : "qrc:/images/camera/icon-grey.png"
            }
            MouseArea {
                id: mouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: grid.presetClicked(index, grid.presetNames[index])
            }
        }
    }
}
