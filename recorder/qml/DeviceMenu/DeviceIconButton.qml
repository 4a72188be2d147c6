import QtQuick
import QtQuick.Layouts
import VelRecorderUtilsUI

// What the camera, microphone and system-sound buttons share: the device glyph, the caption
// naming the current choice and the drop-down arrow, framed while hovered or pressed.
NaroButton {
    id: control

    property real iconFontSize: 36
    property string iconFontText: "\ue6b9"
    // While false the button ignores clicks and explains why in its tooltip.
    property bool enableButton: false
    property string toolTipText: ""
    property string disableTips: ""
    property int tipAlignment: Qt.AlignTop
    property alias iconFont: glyph

    text: "\ue6a6"
    font.pixelSize: 13
    font.weight: Font.Medium
    padding: 0
    leftPadding: 6
    rightPadding: 8

    contentItem: RowLayout {
        spacing: 4

        NaroFontText {
            id: glyph
            objectName: "deviceGlyph"
            Layout.preferredWidth: control.iconFontSize
            Layout.preferredHeight: control.iconFontSize
            Layout.leftMargin: 6
            Layout.alignment: Qt.AlignVCenter
            text: control.iconFontText
            font.pixelSize: control.iconFontSize
        }
        NaroText {
            objectName: "deviceCaption"
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: control.text
            font: control.font
        }
        NaroFontText {
            Layout.preferredWidth: 16
            Layout.rightMargin: 16
            Layout.alignment: Qt.AlignVCenter
            text: "\ue607"
            font.pixelSize: 16
        }
    }

    background: MouseArea {
        id: area
        hoverEnabled: true
        cursorShape: containsMouse ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: control.clicked()

        BorderImage {
            anchors.fill: parent
            visible: area.pressed || area.containsMouse
            source: "qrc:/images/main/recordTypeHover.png"
            border { left: 16; top: 16; right: 16; bottom: 16 }
        }
    }

    NaroToolTipTriangle {
        alignment: control.tipAlignment
        text: control.enableButton ? control.toolTipText : control.disableTips
        visible: area.containsMouse && text !== ""
    }
}
