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
        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            height: 28
            sourceSize: Qt.size(56, 56)
            source: "qrc:/images/icons/recordIcon.png"
            visible: status === Image.Ready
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
