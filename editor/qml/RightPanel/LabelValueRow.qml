import QtQuick
import VelRecorderUtilsUI

// A setting's label at the left and its current value at the right.
Item {
    property alias text: label.text
    property alias valueText: valueLabel.text

    implicitHeight: 16

    NaroText {
        id: label
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        color: NaroTheme.textColor
        font.pixelSize: 14
    }
    NaroText {
        id: valueLabel
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        color: NaroTheme.currentTheme === 1 ? "#80000000" : NaroTheme.textAltMediumColor
        font.pixelSize: 14
    }
}
