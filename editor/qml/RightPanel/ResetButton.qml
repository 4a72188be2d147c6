import QtQuick

// Puts a value back to its default.
Image {
    id: reset
    signal clicked()
    width: 26
    height: 26
    source: mouse.containsMouse ? "qrc:/images/recording-return16-hov.png" : "qrc:/images/recording-return16.png"
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: reset.clicked()
    }
}
