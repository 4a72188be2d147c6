import QtQuick
import VelRecorderUtilsUI

// One row of the editor's option menus: a check mark on the selected row, then the text.
Rectangle {
    id: row

    property string text: ""
    property bool selected: false

    signal chosen()

    height: 32
    radius: 8
    color: rowArea.containsMouse || rowArea.pressed ? "#1AA1BBFF" : "transparent"

    Image {
        id: checkMark
        objectName: "optionCheckMark"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        source: "qrc:/images/subtitle/icon-select.png"
        visible: row.selected
    }
    NaroText {
        anchors.left: checkMark.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: row.text
        font.pixelSize: NaroTheme.fontSizeTiny
        color: NaroTheme.contrastAltHighColor
    }
    MouseArea {
        id: rowArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.chosen()
    }
}
