import QtQuick
import VelRecorderUtilsUI

// A label and a switch whose look follows `checked`; a user toggle only reports itself.
Item {
    property alias text: label.text
    property bool checked: false
    property alias switchEnabled: toggle.enabled
    property alias switchItem: toggle

    signal userToggled()

    implicitHeight: 20

    NaroText {
        id: label
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        color: NaroTheme.textColor
        font.pixelSize: 14
    }
    MSwitch {
        id: toggle
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        isChecked: parent.checked
        onToggled: parent.userToggled()
    }
}
