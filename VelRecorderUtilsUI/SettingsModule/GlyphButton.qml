import QtQuick
import VelRecorderUtilsUI

// A glyph button with a tooltip, for the history entries and the windows' title bars. Lighter
// than the themed icon button: hundreds of history entries scroll past, so its tooltip is made
// only while the pointer rests on it.
Item {
    id: root

    property string fontText: ""
    property string toolTipText: ""
    readonly property bool hovered: area.containsMouse
    readonly property bool pressed: area.pressed
    property color backgroundColor: area.pressed ? NaroTheme.systemAltLowColor
                                  : area.containsMouse ? NaroTheme.aideAltMediumColor : "transparent"
    property color color: area.containsMouse ? NaroTheme.contrastAltHighColor : NaroTheme.contrastAltCenterColor

    signal clicked()

    implicitWidth: 28
    implicitHeight: 28

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: root.backgroundColor
    }
    NaroFontText {
        anchors.centerIn: parent
        text: root.fontText
        font.pixelSize: 20
        color: root.color
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
    Loader {
        active: area.containsMouse && root.toolTipText !== ""
        sourceComponent: NaroToolTip {
            parent: root
            text: root.toolTipText
            visible: true
        }
    }
}
