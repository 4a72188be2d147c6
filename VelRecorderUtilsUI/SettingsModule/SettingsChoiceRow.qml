import QtQuick
import QtQuick.Layouts
import VelRecorderUtilsUI

// A heading over a combo box bound to an index setting. A stored index outside the choices
// shows as the nearest one (nothing is written for it); only a user's choice of another entry
// is reported, through `chosen`.
ColumnLayout {
    id: row

    property alias title: heading.text
    property var choices: []
    property int value: 0
    readonly property int shownIndex: Math.max(0, Math.min(choices.length - 1, value))
    property alias comboBox: combo

    signal chosen(int index, string text)

    spacing: 8

    NaroText {
        id: heading
        font.pixelSize: 14
        color: NaroTheme.textColor
    }
    NaroComboBox {
        id: combo
        Layout.fillWidth: true
        Layout.preferredHeight: 36
        model: row.choices
        currentIndex: row.shownIndex
        onActivated: index => {
            if (index !== row.value)
                row.chosen(index, row.choices[index])
        }
    }
}
