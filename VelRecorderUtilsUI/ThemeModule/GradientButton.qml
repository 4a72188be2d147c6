import QtQuick
import QtQuick.Templates as T
import VelRecorderUtilsUI

// The call-to-action button: a horizontal two-colour gradient with a glyph and a caption. Its
// colours are its own, not the theme's; hovering fades it slightly. Hover and clicks come from
// the mouse area, so there is no pressed look, and no disabled look either.
T.Button {
    id: control

    property string iconFont: ""
    property int iconSize: 20
    property color textColor: "white"
    property color gradientStartColor: "#2f46f5"
    property color gradientEndColor: "#4982ff"
    property color hoverTextColor: textColor
    property color hoverGradientStartColor: gradientStartColor
    property color hoverGradientEndColor: gradientEndColor
    readonly property bool __inside: mouseArea.containsMouse && enabled

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding, 100)
    implicitHeight: 32
    hoverEnabled: false

    background: Rectangle {
        radius: 8
        opacity: control.__inside ? 0.9 : 1.0
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0.0
                color: control.__inside ? control.hoverGradientStartColor : control.gradientStartColor
            }
            GradientStop {
                position: 1.0
                color: control.__inside ? control.hoverGradientEndColor : control.gradientEndColor
            }
        }

        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.Linear } }
    }

    contentItem: Item {
        implicitWidth: (glyph.visible ? glyph.width + row.spacing : 0) + caption.implicitWidth
        implicitHeight: Math.max(glyph.visible ? glyph.height : 0, caption.implicitHeight)

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8

            NaroFontText {
                id: glyph
                anchors.verticalCenter: parent.verticalCenter
                width: control.iconSize
                height: control.iconSize
                text: control.iconFont
                font.pixelSize: control.iconSize
                color: control.__inside ? control.hoverTextColor : control.textColor
                visible: control.iconFont !== ""
            }
            NaroText {
                id: caption
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font.pixelSize: 14
                font.weight: Font.DemiBold
                horizontalAlignment: Text.AlignHCenter
                color: control.__inside ? control.hoverTextColor : control.textColor
            }
        }
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        z: 1
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: control.clicked()
    }
}
