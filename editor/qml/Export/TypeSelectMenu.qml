import QtQuick
import VelRecorderUtilsUI

// A single-choice drop-down list over an array of texts. The rows are made once, when the menu
// is created; the caller sets width and y, then opens it.
MPopup {
    id: menu

    property var arrListModel: []
    property int __selIndex: 0

    signal itemClicked(int index)

    function setSelIndex(index) { __selIndex = index }
    function getSelIndex() { return __selIndex }
    function getSelItem() {
        return __selIndex >= 0 && __selIndex < arrListModel.length ? arrListModel[__selIndex] : ""
    }

    height: rowArea.height + 16
    closePolicy: MPopup.CloseOnEscape | MPopup.CloseOnPressOutsideParent

    ListModel { id: optionModel }

    Component.onCompleted: {
        optionModel.clear()
        for (let i = 0; i < arrListModel.length; ++i)
            optionModel.append({ "name": String(arrListModel[i]) })
    }

    contentItem: Item {
        Column {
            id: rowArea
            x: 8
            y: 8
            width: menu.width - 16
            height: optionModel.count * 32
            clip: true
            Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

            Repeater {
                model: optionModel
                delegate: OptionMenuRow {
                    required property int index
                    required property string name
                    objectName: "typeSelectRow" + index
                    width: rowArea.width
                    text: name
                    selected: index === menu.__selIndex
                    onChosen: {
                        menu.__selIndex = index
                        menu.itemClicked(index)
                        menu.close()
                    }
                }
            }
        }
    }
}
