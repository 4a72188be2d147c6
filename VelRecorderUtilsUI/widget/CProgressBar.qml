import QtQuick
import QtQuick.Controls.Basic

// A progress bar with a fixed dark track and a white gradient fill; not theme-bound.
ProgressBar {
    id: root

    from: 0
    to: 100
    value: 50

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 12
        color: "#171717"
        radius: height / 2

        Rectangle {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.leftMargin: 8
            anchors.topMargin: 3
            anchors.bottomMargin: 3
            width: (root.width - 16) * root.visualPosition
            radius: height / 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: "#08FFFFFF" }
                GradientStop { position: 1.0; color: "#FFFFFF" }
            }
        }
    }
    contentItem: Item {}
}
