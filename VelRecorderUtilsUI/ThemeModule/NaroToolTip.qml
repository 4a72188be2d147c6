import QtQuick
import QtQuick.Templates as T
import VelRecorderUtilsUI

// The themed tooltip, declared inside the item it explains: centred over it, 10 px above it.
// Text wider than `maxWidth` wraps, inside words too.
T.ToolTip {
    id: control

    property int maxWidth: 300
    property int textHAlignment: Text.AlignLeft
    property int textVAlignment: Text.AlignVCenter
    property color color: NaroTheme.textColor
    property color backgroundColor: NaroTheme.aideAltMediumHightColor

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 10
    delay: 500
    timeout: -1
    margins: 4
    padding: 8
    topPadding: 3
    bottomPadding: 3
    font.pixelSize: 12
    font.family: NaroTheme.currentFontFamily
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
                 | T.Popup.CloseOnReleaseOutsideParent

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            Math.min(maxWidth, label.implicitWidth) + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             label.implicitHeight + topPadding + bottomPadding, 20)

    contentItem: NaroText {
        id: label
        objectName: "toolTipText"
        text: control.text
        font: control.font
        color: control.color
        textFormat: Text.RichText
        wrapMode: Text.WrapAnywhere
        horizontalAlignment: control.textHAlignment
        verticalAlignment: control.textVAlignment
    }

    background: Rectangle {
        color: control.backgroundColor
        radius: NaroTheme.radiusS
        border.width: 1
        border.color: NaroTheme.contrastMediumColor
    }
}
