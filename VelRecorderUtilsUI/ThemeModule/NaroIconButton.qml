import QtQuick
import QtQuick.Layouts
import VelRecorderUtilsUI

// A NaroButton laid out as glyph, picture and left-aligned text in one row; its background shows
// only when hovered or checked. Its own looks ("HomeLeftButton", "purple") are bindings on the
// state name, so the four looks of NaroButton still act on the background.
NaroButton {
    id: control

    property string fontIcon: ""
    property int fontSize: 20
    property color textColor: control.state === "HomeLeftButton" || control.state === "purple"
        ? (control.down ? NaroTheme.contrastAltColor : NaroTheme.textColor)
        : (!control.enabled ? NaroTheme.systemAltMediumColor : NaroTheme.textColor)
    property alias wrapMode: label.wrapMode
    property alias fontIconText: glyph

    radius: 8
    backgroundColor: {
        if (control.state === "HomeLeftButton")
            return control.checked ? NaroTheme.contrastMediumLowColor
                 : control.hovered ? "#0AFFFFFF" : "transparent"
        if (control.state === "purple")
            return !control.enabled ? NaroTheme.textAltColor
                 : control.down ? NaroTheme.purpleColorHigh2
                 : control.hovered ? NaroTheme.purpleColor : NaroTheme.purpleColorHigh
        return (control.checked || control.hovered) ? NaroTheme.contrastMediumLowColor : "transparent"
    }
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0

    // The template places the content item inside the paddings: the row fills the button less them.
    contentItem: RowLayout {
        spacing: control.spacing

        NaroFontText {
            id: glyph
            text: control.fontIcon
            font.pixelSize: control.fontSize
            color: label.color
            visible: control.fontIcon !== ""
        }
        Image {
            source: control.icon.source
            sourceSize.width: control.icon.width
            sourceSize.height: control.icon.height
            visible: control.icon.source.toString() !== ""
        }
        NaroText {
            id: label
            Layout.fillWidth: true
            text: control.text
            font: control.font
            color: control.textColor
        }
    }
}
