import QtQuick
import VelRecorderUtilsUI

// One of the home window's three ways to record: an icon above its caption, framed while the
// pointer is over it.
MouseArea {
    id: root

    property alias iconSource: icon.source
    property alias text: caption.text

    hoverEnabled: true
    cursorShape: containsMouse ? Qt.PointingHandCursor : Qt.ArrowCursor

    BorderImage {
        anchors.fill: parent
        visible: root.containsMouse
        source: "qrc:/images/main/recordTypeHover.png"
        border { left: 16; top: 16; right: 16; bottom: 16 }
    }

    Column {
        anchors.fill: parent
        anchors.margins: 6
        spacing: 4

        Image {
            id: icon
            width: 32
            height: 32
            anchors.horizontalCenter: parent.horizontalCenter
            // Twice the shown size: the linear filter averages it down as a mipmap would.
            sourceSize: Qt.size(64, 64)
            smooth: true
        }
        NaroText {
            id: caption
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 12
            font.weight: Font.Medium
        }
    }
}
