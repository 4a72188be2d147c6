import QtQuick
import VelRecorderUtilsUI

// The box of NaroCheckBox: an outline when unchecked, a blue fill with a check mark when
// checked, a blue fill with an inner square when partially checked.
Rectangle {
    id: indicator

    property Item control
    readonly property bool partiallyChecked: control && control.checkState === Qt.PartiallyChecked
    // Qt's template reports `checked` false while partially checked; both marked states are filled.
    readonly property bool marked: control && control.checkState !== Qt.Unchecked

    implicitWidth: 16
    implicitHeight: 16
    color: marked ? NaroTheme.blueColor : "transparent"
    border.width: marked ? 0 : 1
    border.color: !control || !control.enabled ? NaroTheme.contrastAltLowColor
        : (control.hovered || control.down) ? NaroTheme.contrastAltHighColor
        : NaroTheme.contrastAltLowColor
    radius: NaroTheme.radiusS

    NaroFontText {
        x: (indicator.width - width) / 2
        y: (indicator.height - height) / 2
        text: "\ue606"
        visible: indicator.control && indicator.control.checkState === Qt.Checked
        color: indicator.control && indicator.control.enabled ? NaroTheme.contrastAltHighColor
                                                              : NaroTheme.contrastAltLowColor
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: 4
        radius: 2
        color: NaroTheme.purpleColorHigh
        visible: indicator.partiallyChecked
    }
}
