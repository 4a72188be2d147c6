import QtQuick
import QtQuick.Layouts
import VelRecorderUtilsUI

// One row of a menu or of the combo box's list: check-mark column, icon glyph with an optional
// red dot, the text, an optional tip button, and the sub-menu arrow at the right. The text is
// never elided: a long text widens the row. Clicking does not close the menu that holds it.
NaroButton {
    id: control

    property bool enabledSubMenu: false
    property string fontText: ""
    property bool tipsButtonVisible: false
    property alias tipsFontButton: tipButton
    readonly property bool tipsHovered: tipButton.hovered
    property bool customChecked: false
    property bool leftCheckedIconVisible: checkable
    property bool redDot: false
    property int iconHeight: width < 100 ? 20 : height
    property color textColor: NaroTheme.textColor

    checkable: true
    implicitHeight: 32
    backgroundImplicitWidth: 100
    leftPadding: 6
    topPadding: 0
    bottomPadding: 0
    spacing: 6
    font.pixelSize: NaroTheme.fontSizeTiny
    Layout.fillWidth: true

    implicitWidth: Math.max(implicitBackgroundWidth, backgroundImplicitWidth,
                            enabledSubMenu ? row.implicitWidth + arrow.width + 6 : row.implicitWidth)
                   + leftPadding + rightPadding

    background: Rectangle {
        implicitWidth: control.backgroundImplicitWidth
        implicitHeight: 32
        radius: NaroTheme.radiusS
        opacity: control.enabled ? 1.0 : 0.8
        color: control.enabled && (control.pressed || control.hovered || control.highlighted)
               ? NaroTheme.aideLowColor : "transparent"
    }

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: control.availableHeight
        clip: true

        Row {
            id: row
            height: parent.height
            spacing: control.spacing

            NaroFontText {
                id: checkMark
                objectName: "checkMark"
                width: 16
                height: control.iconHeight
                anchors.verticalCenter: parent.verticalCenter
                visible: control.leftCheckedIconVisible
                text: (control.customChecked || control.checked) ? "\ue606" : ""
                color: NaroTheme.blueColor
                font.pixelSize: 15
            }
            NaroFontText {
                id: glyph
                objectName: "iconGlyph"
                width: control.iconHeight
                height: control.iconHeight
                anchors.verticalCenter: parent.verticalCenter
                visible: control.fontText !== ""
                text: control.fontText
                color: control.textColor
                font.pixelSize: 20

                Rectangle {
                    objectName: "redDot"
                    width: 4
                    height: 4
                    radius: 2
                    color: NaroTheme.redColor
                    x: (parent.width - width) / 2 + 7
                    y: (parent.height - height) / 2 - 7
                    visible: control.redDot
                }
            }
            NaroText {
                id: label
                objectName: "menuText"
                height: parent.height
                width: implicitWidth
                text: control.text
                font: control.font
                color: control.textColor
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
                opacity: control.enabled ? 1 : 0.5
            }
            NaroFontButton {
                id: tipButton
                objectName: "tipButton"
                visible: control.tipsButtonVisible
                height: parent.height
                anchors.verticalCenter: parent.verticalCenter
                fontText: "\ue6ca"
                fontSize: 16
                backgroundColor: "transparent"
            }
        }
    }

    NaroFontText {
        id: arrow
        objectName: "subMenuArrow"
        visible: control.enabledSubMenu
        text: "\ue607"
        rotation: -90
        font.pixelSize: NaroTheme.fontSizeSmall
        color: NaroTheme.textColor
        width: implicitWidth
        x: control.mirrored ? control.leftPadding : control.width - width - control.rightPadding
        y: control.topPadding + (control.availableHeight - height) / 2
    }
}
