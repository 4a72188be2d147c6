import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import VelRecorderUtilsUI

// The single-line text input: a rounded box whose border tells the state.
T.TextField {
    id: control

    property bool warning: false

    implicitWidth: implicitBackgroundWidth + leftInset + rightInset
                   || Math.max(contentWidth, placeholder.implicitWidth) + leftPadding + rightPadding
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding,
                             placeholder.implicitHeight + topPadding + bottomPadding)

    padding: 12
    topPadding: padding - 5
    bottomPadding: padding - 5
    rightPadding: padding - 4
    selectByMouse: true
    color: enabled ? NaroTheme.textColor : NaroTheme.contrastMediumHighColor
    selectionColor: NaroTheme.purpleColorHigh
    selectedTextColor: NaroTheme.textColor
    placeholderTextColor: NaroTheme.contrastAltLowColor
    verticalAlignment: TextInput.AlignVCenter
    horizontalAlignment: Text.AlignLeft
    font.family: NaroTheme.currentFontFamily

    PlaceholderText {
        id: placeholder
        x: control.leftPadding
        y: control.topPadding
        width: control.width - (control.leftPadding + control.rightPadding)
        height: control.height - (control.topPadding + control.bottomPadding)
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        horizontalAlignment: control.horizontalAlignment
        renderType: control.renderType
        elide: Text.ElideRight
        visible: !control.length && !control.preeditText
                 && (!control.activeFocus || control.horizontalAlignment !== Qt.AlignHCenter)
    }

    background: Rectangle {
        implicitWidth: 60
        implicitHeight: 32
        radius: NaroTheme.radiusM
        color: NaroTheme.backgroundHighColor
        border.width: 1
        border.color: !control.enabled ? NaroTheme.borderColor
            : control.warning ? NaroTheme.redColor
            : control.activeFocus ? NaroTheme.mainColor
            : control.hovered ? NaroTheme.borderLowColor : NaroTheme.borderColor
    }
}
