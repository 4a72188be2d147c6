import QtQuick
import VelRecorderUtilsUI 1.0
import velrecorder_core 1.0
import "../InfoEvent/InfoEdit.js" as InfoEdit
import "ListRows.js" as ListRows

// Whether the recorded cursor is drawn, its size and its image set.
Column {
    id: page

    property alias cursorGrid: cursorGrid

    Item { width: 1; height: 10 }
    SwitchRow {
        objectName: "showCursorSwitch"
        width: parent.width
        text: qsTr("Cursor display")
        checked: globalEditMetadata.showCursor
        onUserToggled: {
            InfoEdit.clickHideCursor()
            funcSetting.setShowCursor(!globalEditMetadata.showCursor)
        }
    }

    Column {
        width: parent.width
        visible: globalEditMetadata.showCursor

        Item { width: 1; height: 32 }
        LabelValueRow {
            width: parent.width
            text: qsTr("Cursor size")
            valueText: Math.round(globalEditMetadata.cursorSize)
        }
        Item { width: 1; height: 12 }
        SettingSlider {
            objectName: "cursorSizeSlider"
            width: parent.width
            from: 1
            to: 8
            boundValue: globalEditMetadata.cursorSize
            change: funcSetting.setCursorSize
            onDragReleased: InfoEdit.clickCursorSize(String(globalEditMetadata.cursorSize))
        }
        Item { width: 1; height: 38 }
        NaroText {
            text: qsTr("Cursor style")
            color: NaroTheme.textColor
            font.pixelSize: 14
        }
        Item { width: 1; height: 12 }
        NaroGridView {
            id: cursorGrid
            objectName: "cursorGrid"
            property int selItemIndex: -1
            width: parent.width + 10
            height: {
                const perRow = Math.max(1, Math.floor(width / 56))
                return Math.ceil((model ? model.rowCount() : 0) / perRow) * 56
            }
            cellWidth: 56
            cellHeight: 56
            interactive: false
            model: globalEditMetadata.cursorListModel
            Component.onCompleted: selItemIndex = ListRows.firstRowWith(model, CursorListModel.IsSelect)
            onSelItemIndexChanged: {
                const id = ListRows.roleAt(model, selItemIndex, CursorListModel.Id)
                if (id !== undefined)
                    console.log("setCursorSelectedById:", id, model.setSelectedById(id))
            }
            delegate: Item {
                width: 56
                height: 56
                Rectangle {
                    x: 2; y: 2
                    width: 48; height: 48
                    radius: 10
                    color: "#FFF1F3F5"
                }
                NaroImageMask {
                    x: 2; y: 2
                    width: 48; height: 48
                    radius: 10
                    fillMode: Image.PreserveAspectCrop
                    source: thumbnailUrl
                }
                Rectangle {
                    width: 52; height: 52
                    radius: 10
                    color: "transparent"
                    border.width: 1
                    border.color: cellMouse.pressed || cursorGrid.selItemIndex === index ? "#FF3B76FF"
                                : cellMouse.containsMouse ? "#4DFFFFFF" : "transparent"
                }
                MouseArea {
                    id: cellMouse
                    width: 52; height: 52
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        InfoEdit.selectCursorStyle()
                        funcSetting.setCursorStyle(cursorGrid, index)
                    }
                }
            }
        }
    }
}
