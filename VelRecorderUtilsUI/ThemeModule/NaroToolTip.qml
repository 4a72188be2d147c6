import QtQuick
import QtQuick.Templates as T
import VelRecorderUtilsUI

// The themed tooltip, declared inside the item it explains: centred over it, 10 px above it.
T.ToolTip {
    id: control

    property int maxWidth: 300

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 10
    delay: 500
    timeout: -1
    leftPadding: 8
    rightPadding: 8
    topPadding: 3
    bottomPadding: 3
    font.pixelSize: 12
    font.family: NaroTheme.currentFontFamily
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
                 | T.Popup.CloseOnReleaseOutsideParent

    implicitWidth: Math.min(maxWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(20, implicitContentHeight + topPadding + bottomPadding)

    contentItem: Text {
        text: control.text
        font: control.font
        color: NaroTheme.textColor
        textFormat: Text.RichText
        wrapMode: Text.WrapAnywhere
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        color: NaroTheme.aideAltMediumHightColor
        radius: NaroTheme.radiusS
        border.width: 1
        border.color: NaroTheme.contrastMediumColor
    }
}
