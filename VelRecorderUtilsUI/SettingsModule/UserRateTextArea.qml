import QtQuick
import QtQuick.Controls.Basic as Basic
import VelRecorderUtilsUI

// The comment box of the rating window: wraps anywhere and keeps at most `maxLength`
// characters (-1: no limit), cutting pasted or typed text at the limit.
Rectangle {
    id: root

    property alias text: area.text
    property alias placeholderText: placeholder.text
    property int maxLength: -1
    property alias textArea: area

    radius: 8
    color: NaroTheme.aideAltMediumColor
    border.width: 1
    border.color: area.activeFocus ? NaroTheme.purpleColorHigh2
                                   : hover.hovered ? NaroTheme.borderLowColor : NaroTheme.borderColor

    HoverHandler { id: hover }

    Basic.ScrollView {
        anchors.fill: parent
        anchors.margins: 1

        Basic.TextArea {
            id: area
            objectName: "commentArea"
            wrapMode: TextEdit.WrapAnywhere
            font.pixelSize: NaroTheme.fontSizeTiny
            font.family: NaroTheme.currentFontFamily
            color: NaroTheme.textColor
            selectByMouse: true
            selectionColor: NaroTheme.purpleColorHigh2
            selectedTextColor: NaroTheme.textColor
            background: null
            padding: 12

            onLengthChanged: {
                if (root.maxLength > 0 && length > root.maxLength) {
                    text = text.substring(0, root.maxLength)
                    cursorPosition = length
                }
            }

            NaroText {
                id: placeholder
                x: area.leftPadding
                y: area.topPadding
                font: area.font
                color: NaroTheme.contrastAltLowColor
                visible: area.text === "" && area.preeditText === ""
            }
        }
    }
}
