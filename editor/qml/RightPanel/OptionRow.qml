import QtQuick
import VelRecorderUtilsUI 1.0

// A row of choices of one setting, each a glyph over its text; the one whose value equals
// `currentValue` is selected. `hoverIndex` follows the mouse.
Row {
    id: row

    // Each option: { text, value, glyph, name, preview }.
    property var options: []
    property int currentValue: -1
    property int hoverIndex: -1
    readonly property var hoveredOption: hoverIndex >= 0 ? options[hoverIndex] : null

    signal optionClicked(var option)

    spacing: 10

    Repeater {
        model: row.options
        delegate: Rectangle {
            id: option
            objectName: row.objectName + "_" + modelData.name
            readonly property bool selected: modelData.value === row.currentValue
            // The options share the row; a text wider than its box wraps.
            width: Math.floor((row.width - 10 * (row.options.length - 1)) / row.options.length)
            readonly property int textWidth: width - 8
            height: column.implicitHeight + 24
            radius: 8
            color: selected ? "#333B76FF"
                 : NaroTheme.currentTheme === 1 ? (mouse.containsMouse ? "#EBEDF1" : "#F0F2F5")
                 : (mouse.containsMouse ? "#FF2B323A" : "#FF1E252E")
            border.width: selected ? 1 : 0
            border.color: "#CC3B76FF"
            readonly property color contentColor: selected ? NaroTheme.textColor
                : NaroTheme.currentTheme === 1 ? "#80000000" : NaroTheme.textAltMediumColor

            Column {
                id: column
                anchors.centerIn: parent
                spacing: 12
                NaroFontText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: modelData.glyph
                    font.pixelSize: 20
                    color: option.contentColor
                }
                NaroText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, option.textWidth)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    text: modelData.text
                    font.pixelSize: 13
                    color: option.contentColor
                }
            }
            MouseArea {
                id: mouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onEntered: row.hoverIndex = index
                onExited: row.hoverIndex = -1
                onClicked: row.optionClicked(modelData)
            }
        }
    }
}
