import QtQuick
import VelRecorderUtilsUI

// One export option: its label over a box that shows the chosen entry and opens the list of
// entries 4 px below itself.
Item {
    id: box

    property string label: ""
    property var entries: []
    property int selectedIndex: 0

    signal chosen(int index, string text)

    function select(index) {
        selectedIndex = index
        list.setSelIndex(index)
    }

    height: caption.height + 12 + 32

    NaroText {
        id: caption
        text: box.label
        font.pixelSize: 14
        color: NaroTheme.textColor
    }
    Rectangle {
        id: field
        objectName: box.objectName + "Field"
        anchors.top: caption.bottom
        anchors.topMargin: 12
        width: box.width
        height: 32
        radius: 8
        color: NaroTheme.aideAltColor
        border.width: 1
        border.color: list.visible || fieldArea.containsMouse ? "#3B76FF" : NaroTheme.borderColor

        NaroText {
            objectName: box.objectName + "Text"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: arrow.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: box.selectedIndex >= 0 && box.selectedIndex < box.entries.length ? box.entries[box.selectedIndex] : ""
            font.pixelSize: 14
            color: NaroTheme.textHighColor
        }
        Image {
            id: arrow
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            source: "qrc:/images/icon-arrow-16.png"
            rotation: list.visible ? 180 : 0
        }
        MouseArea {
            id: fieldArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                field.forceActiveFocus()
                if (!list.visible) {
                    list.width = field.width
                    list.y = field.height + 4
                    list.open()
                }
            }
        }

        TypeSelectMenu {
            id: list
            objectName: box.objectName + "Menu"
            arrListModel: box.entries
            onItemClicked: index => {
                box.selectedIndex = index
                box.chosen(index, list.getSelItem())
            }
        }
    }
}
