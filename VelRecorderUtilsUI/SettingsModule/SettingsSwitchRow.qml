import QtQuick
import QtQuick.Layouts
import VelRecorderUtilsUI

// A text and, at the right end, a switch showing an on/off setting; `toggled` asks for the
// other value.
RowLayout {
    id: row

    property alias text: label.text
    property bool checked: false
    property alias switchItem: toggle

    signal toggled()

    NaroText {
        id: label
        Layout.fillWidth: true
        font.pixelSize: 14
        color: NaroTheme.textColor
    }
    MSwitch {
        id: toggle
        isChecked: row.checked
        onToggled: row.toggled()
    }
}
