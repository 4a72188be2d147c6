import QtQuick
import VelRecorderUtilsUI

// A themed text with a small picture in front of it.
NaroText {
    id: root

    property alias source: icon.source
    property alias sourceSize: icon.sourceSize
    property alias iconWidth: icon.width
    property alias iconHeight: icon.height
    property int spacing: 4

    leftPadding: iconWidth + spacing

    NaroImage {
        id: icon
        width: 16
        height: width
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
    }
}
