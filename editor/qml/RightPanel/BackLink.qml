import QtQuick
import VelRecorderUtilsUI

// The element editors' way back to the page shown before them.
Item {
    id: link

    property alias text: label.text

    signal clicked()

    implicitHeight: 16
    implicitWidth: row.implicitWidth

    Row {
        id: row
        spacing: 10
        Image {
            width: 16
            height: 16
            source: mouse.containsMouse ? "qrc:/images/icon-back-16-hov.png" : "qrc:/images/icon-back-16.png"
        }
        NaroText {
            id: label
            color: mouse.containsMouse ? NaroTheme.mainColor : NaroTheme.textColor
            font.pixelSize: 14
            height: 16
            verticalAlignment: Text.AlignVCenter
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: row
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.clicked()
    }
}
