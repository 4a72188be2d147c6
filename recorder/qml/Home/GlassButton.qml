import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects

// A translucent glass-look push button.
Button {
    id: control

    property color glassColor: "#4D1E1E1E"
    property color borderColor: "#4DFFFFFF"
    property real glassOpacity: 0.85
    property bool isRound: false

    implicitWidth: 120
    implicitHeight: 120
    font.pixelSize: 14
    font.weight: Font.Medium
    scale: pressed ? 0.96 : (hovered ? 1.03 : 1.0)
    Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

    background: Item {
        id: glass
        readonly property real radius: control.isRound ? width / 2 : 24
        opacity: control.pressed ? 0.85 : (control.hovered ? 0.95 : 1.0)
        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

        Rectangle {
            anchors.fill: parent
            radius: glass.radius
            color: control.glassColor
            opacity: control.glassOpacity
        }
        Rectangle {
            anchors.fill: parent
            radius: glass.radius
            gradient: Gradient {
                GradientStop { position: 0.0; color: "#20FFFFFF" }
                GradientStop { position: 0.3; color: "transparent" }
                GradientStop { position: 1.0; color: "#15000000" }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: glass.radius
            color: "transparent"
            border.width: 1
            border.color: control.borderColor
        }
        Rectangle {
            x: 2
            y: 2
            width: parent.width - 4
            height: parent.height * 0.3
            radius: glass.radius
            gradient: Gradient {
                GradientStop { position: 0.0; color: "#15FFFFFF" }
                GradientStop { position: 1.0; color: "transparent" }
            }
        }
        layer.enabled: true
        layer.effect: DropShadow {
            color: "#60000000"
            radius: 0.8 * 32
            samples: 33
            horizontalOffset: 0
            verticalOffset: 6
            opacity: control.pressed ? 0.4 : 0.6
        }
    }

    contentItem: Text {
        text: control.text
        font: control.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        opacity: control.enabled ? 1.0 : 0.3
        color: control.pressed ? "#CCFFFFFF" : "#FFFFFF"
        Behavior on color { ColorAnimation { duration: 150 } }
    }
}
