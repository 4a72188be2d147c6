import QtQuick
import QtQuick.Layouts
import VelRecorderUtilsUI

// A glyph of the icon font in a square box whose rounded background shows on hover, press or
// check, with an optional caption under it. Pressing, hovering and checking happen on the inner
// NaroButton, which screens reach through `button`.
Item {
    id: root

    property string fontText: "\ue6af"
    property int fontSize: 28
    property bool addMargins: true
    property int iconBackgourndSize: addMargins ? fontSize + 4 : fontSize
    property int radius: 8
    // Hover beats checked for the fill; checked beats hover for the glyph.
    property color backgroundColor: (innerButton.enabled && innerButton.down) ? NaroTheme.systemAltLowColor
        : (innerButton.enabled && innerButton.hovered) ? NaroTheme.aideAltMediumColor
        : innerButton.checked ? NaroTheme.aideLowColor : "transparent"
    property color color: innerButton.checked ? NaroTheme.purpleColor
        : innerButton.hovered ? NaroTheme.contrastAltHighColor : NaroTheme.contrastAltCenterColor
    property alias text: caption.text
    property int pixelSize: NaroTheme.fontSizeMicro
    property int spacing: 0
    property alias button: innerButton
    property alias checked: innerButton.checked
    property alias checkable: innerButton.checkable
    readonly property alias hovered: innerButton.hovered

    signal clicked()

    implicitHeight: caption.text === "" ? iconBackgourndSize : 32
    implicitWidth: Math.max(implicitHeight, caption.implicitWidth)

    ColumnLayout {
        anchors.fill: parent
        spacing: root.spacing

        NaroButton {
            id: innerButton
            Layout.preferredWidth: root.iconBackgourndSize
            Layout.preferredHeight: root.iconBackgourndSize
            Layout.alignment: Qt.AlignHCenter | Qt.AlignVCenter
            padding: 0
            opacity: enabled ? 1 : 0.3
            onClicked: root.clicked()

            contentItem: NaroFontText {
                text: root.fontText
                font.pixelSize: root.fontSize
                color: root.color
            }
            background: Rectangle {
                radius: root.radius
                color: root.backgroundColor
            }
        }

        NaroText {
            id: caption
            Layout.fillWidth: true
            Layout.fillHeight: true
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: root.pixelSize
            color: root.color
            visible: text !== ""
        }
    }
}
