import QtQuick
import QtQuick.Controls
import VelRecorderUtilsUI 1.0
// The editor's singletons come first: the core module also names a type OrvaneEditor.
import OrvaneEditor 1.0
import velrecorder_core 1.0
import "../InfoEvent/InfoEdit.js" as InfoEdit

// The subtitle page once subtitles exist: whether and how they show in the video, the list of
// subtitles with in-place editing of their texts, re-generation and export. Style changes go
// through the right panel's setters so they can be undone.
Item {
    id: page

    // The subtitle page: its list model and its selected and edited rows.
    property var panel: null
    property int settingPanelHeight: 600

    signal regenerateClicked()
    signal exportClicked()

    implicitHeight: styleBlock.height + list.height + bottomRow.height + 10

    function tr(text) { return qsTranslate("SubtitleSettingPanel", text) }

    // ---- editing a text ----

    // A press anywhere ends the edit unless it lands on the edited text area. One press reaches
    // the window before the item under it, so the decision waits until the press is delivered.
    property bool __pressPending: false
    property bool __pressOnEditor: false
    property int __pressEditIndex: -1

    function textAreaOf(row) {
        const item = list.itemAtIndex(row)
        return item ? item.textArea : null
    }

    function startEdit(row) {
        if (panel.editedIndex >= 0 && panel.editedIndex !== row)
            finishEdit()
        const item = list.itemAtIndex(row)
        if (!item)
            return
        InfoEdit.clickCaptionText()
        const area = item.editor()
        area.text = item.subtitleText
        panel.selectedIndex = row
        panel.editedIndex = row
        InfoEdit.clickEditCaption()
        OrvaneEditor.seekToFrameByMs(item.startMs)
        area.cursorPosition = area.length
        area.forceActiveFocus()
    }

    function finishEdit() {
        const row = panel.editedIndex
        if (row < 0)
            return
        const item = list.itemAtIndex(row)
        if (item && item.textArea) {
            if (item.textArea.text !== item.subtitleText) {
                console.log("[SubtitleSettingPanel] set subtitle item text:", row, item.textArea.text)
                item.writeText(item.textArea.text)
            }
            item.textArea.focus = false
        }
        panel.editedIndex = -1
    }

    function onApplicationPress(objectName) {
        if (panel.editedIndex < 0)
            return
        if (!__pressPending) {
            const area = textAreaOf(panel.editedIndex)
            if (!area || !area.activeFocus)
                return
            __pressPending = true
            __pressOnEditor = false
            __pressEditIndex = panel.editedIndex
            Qt.callLater(settlePress)
        }
        if (objectName === "subtitleTextArea" + panel.editedIndex)
            __pressOnEditor = true
    }

    function settlePress() {
        __pressPending = false
        if (!__pressOnEditor && panel.editedIndex >= 0 && panel.editedIndex === __pressEditIndex)
            finishEdit()
    }

    Connections {
        target: OrvaneEditorApp
        ignoreUnknownSignals: true
        function onMousePressSignal(objectName, buttons, x, y) { page.onApplicationPress(objectName) }
    }

    // ---- style ----

    Column {
        id: styleBlock
        width: parent.width
        spacing: 0

        Item {
            width: parent.width
            height: 32
            NaroText {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: page.tr("Closed captions in video")
                color: NaroTheme.textColor
                font.pixelSize: NaroTheme.fontSizeTiny
            }
            MSwitch {
                objectName: "subtitleShowSwitch"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                isChecked: globalEditMetadata.showSubtitle
                onClicked: {
                    funcSetting.setShowSubtitle(!globalEditMetadata.showSubtitle)
                    InfoEdit.clickCaptionSwitch()
                }
            }
        }

        Item { width: 1; height: 12 }
        Item {
            width: parent.width
            height: 20
            NaroText {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: page.tr("Subtitle size")
                color: NaroTheme.textColor
                font.pixelSize: NaroTheme.fontSizeTiny
            }
            NaroText {
                objectName: "subtitleSizeValue"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: globalEditMetadata.subtitleFontSize
                color: NaroTheme.textColor
                font.pixelSize: NaroTheme.fontSizeTiny
            }
        }
        NaroSlider {
            id: sizeSlider
            objectName: "subtitleSizeSlider"
            width: parent.width
            height: 24
            from: 14
            to: 48
            stepSize: 1
            snapMode: Slider.SnapAlways
            onPressedChanged: funcSetting.setSubtitleFontSize(globalEditMetadata.subtitleFontSize, pressed)
            onMoved: {
                const size = Math.round(value)
                if (size === globalEditMetadata.subtitleFontSize)
                    return
                funcSetting.setSubtitleFontSize(size)
                InfoEdit.clickCaptionSize(String(size))
            }
            // Follows the project (undo included) except while the user drags it.
            Binding on value {
                when: !sizeSlider.pressed
                value: globalEditMetadata.subtitleFontSize
                restoreMode: Binding.RestoreNone
            }
        }

        Item { width: 1; height: 12 }
        Item {
            width: parent.width
            height: 48
            NaroText {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: page.tr("Subtitle position")
                color: NaroTheme.textColor
                font.pixelSize: NaroTheme.fontSizeTiny
            }
            Column {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Repeater {
                    model: [true, false]
                    MImage {
                        required property bool modelData
                        objectName: modelData ? "subtitleMoveUp" : "subtitleMoveDown"
                        width: 20
                        height: 20
                        rotation: modelData ? 180 : 0
                        enableMouse: true
                        normalImage: "qrc:/images/subtitle/icon-arrow.png"
                        hoverImage: "qrc:/images/subtitle/icon-arrow-hov.png"
                        onClicked: {
                            InfoEdit.clickCaptionLocation()
                            page.panel.generator.adjustSubtitleVerticalPosition(modelData)
                        }
                    }
                }
            }
        }
        Item { width: 1; height: 10 }
    }

    // ---- the list ----

    ListView {
        id: list
        objectName: "subtitleList"
        anchors.top: styleBlock.bottom
        width: parent.width
        height: Math.max(0, page.settingPanelHeight - styleBlock.height - bottomRow.height - 10)
        clip: true
        spacing: 4
        boundsBehavior: Flickable.StopAtBounds
        model: page.panel ? page.panel.subtitleModel : null
        delegate: SubtitleRow {
            width: list.width
            selected: page.panel.selectedIndex === index
            edited: page.panel.editedIndex === index
            onRowClicked: page.startEdit(index)
        }
    }

    // ---- re-generate and export ----

    Row {
        id: bottomRow
        anchors.top: list.bottom
        anchors.topMargin: 10
        width: parent.width
        height: 44
        spacing: 10

        MRectangle {
            objectName: "subtitleRegenerateButton"
            width: (parent.width - parent.spacing) / 2
            height: 32
            anchors.verticalCenter: parent.verticalCenter
            radius: 8
            enableMouse: true
            normalBgColor: "#1AA1BBFF"
            hoverBgColor: "#33A1BBFF"
            onClicked: page.regenerateClicked()
            NaroText {
                anchors.centerIn: parent
                text: page.tr("Re-generate")
                color: NaroTheme.textColor
                font.pixelSize: NaroTheme.fontSizeTiny
            }
        }
        GradientButton {
            objectName: "subtitleExportButton"
            width: (parent.width - parent.spacing) / 2
            height: 32
            anchors.verticalCenter: parent.verticalCenter
            text: page.tr("export srt")
            onClicked: page.exportClicked()
        }
    }
}
