import QtQuick
import QtQuick.Templates as T
import VelRecorderUtilsUI

// A label on a rounded, tinted background.
T.Label {
    id: control

    property color backgroundColor: NaroTheme.contrastMediumLowColor
    property int radius: NaroTheme.radiusS
    property color borderColor: NaroTheme.borderLowColor
    property int borderWidth: 0

    color: NaroTheme.textColor
    font.pixelSize: NaroTheme.fontSizeTiny
    font.family: NaroTheme.currentFontFamily
    verticalAlignment: Text.AlignVCenter
    padding: 6
    topPadding: 0
    bottomPadding: 0

    background: Rectangle {
        color: control.backgroundColor
        radius: control.radius
        border.color: control.borderColor
        border.width: control.borderWidth
    }
}
