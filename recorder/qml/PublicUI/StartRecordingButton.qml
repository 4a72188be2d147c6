import QtQuick
import VelRecorderUtilsUI

// The red "Start Recording" button of the picking screens.
Rectangle {
    id: startButton

    signal clicked()

    implicitWidth: row.width + 32
    implicitHeight: 48
    radius: 12
    color: startMouse.containsMouse ? "#f0514c" : NaroTheme.redColor

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        // The record mark: a white ring around a white dot.
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            radius: 10
            color: "transparent"
            border.color: "#FFFFFF"
            border.width: 2
            Rectangle {
                anchors.centerIn: parent
                width: 10
                height: 10
                radius: 5
                color: "#FFFFFF"
            }
        }
        NaroText {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTranslate("QObject", "Start Recording")
            color: "#FFFFFF"
            font.pixelSize: 16
            font.weight: Font.Medium
        }
    }

    MouseArea {
        id: startMouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: containsMouse ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: startButton.clicked()
    }
}
