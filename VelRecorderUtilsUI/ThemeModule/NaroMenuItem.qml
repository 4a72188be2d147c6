import QtQuick
import QtQuick.Layouts
import VelRecorderUtilsUI

// One row of a menu or of the combo box's list: a check-mark column, then the text.
NaroButton {
    id: control

    property bool customChecked: false
    property bool leftCheckedIconVisible: checkable
    property color textColor: NaroTheme.textColor

    implicitHeight: 32
    leftPadding: 6
    topPadding: 0
    bottomPadding: 0
    spacing: 6
    font.pixelSize: NaroTheme.fontSizeTiny
    Layout.fillWidth: true

    background: Rectangle {
        radius: NaroTheme.radiusS
        color: control.enabled && (control.pressed || control.hovered || control.highlighted)
               ? NaroTheme.aideLowColor : "transparent"
    }

    contentItem: RowLayout {
        spacing: control.spacing

        NaroFontText {
            id: checkMark
            Layout.preferredWidth: 16
            Layout.fillHeight: true
            visible: control.leftCheckedIconVisible
            text: (control.customChecked || control.checked) ? "\ue606" : ""
            color: NaroTheme.blueColor
        }
        NaroText {
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: control.text
            font: control.font
            color: control.textColor
            opacity: control.enabled ? 1 : 0.5
        }
    }
}
