import QtQuick
import VelRecorderUtilsUI

// A small rounded box showing a value.
Rectangle {
    property alias text: label.text
    height: 32
    radius: 8
    color: NaroTheme.aideAltMediumHightColor
    NaroText {
        id: label
        anchors.centerIn: parent
        color: NaroTheme.textColor
        font.pixelSize: 13
    }
}
