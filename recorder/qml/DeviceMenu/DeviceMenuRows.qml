import QtQuick
import QtQuick.Layouts

// Menu rows made from a list that is rebuilt each time its menu opens. They stand in a plain
// column inside the menu's layout: a layout that holds the rows itself still arranges the rows a
// rebuild has just deleted when the menu window is resized before its next polish.
Item {
    id: rows

    property alias model: repeater.model
    property alias delegate: repeater.delegate
    readonly property alias count: repeater.count

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight
    implicitWidth: {
        let widest = 0
        for (let i = 0; i < column.children.length; ++i)
            widest = Math.max(widest, column.children[i].implicitWidth)
        return widest
    }

    Column {
        id: column
        width: rows.width

        Repeater {
            id: repeater
        }
    }
}
