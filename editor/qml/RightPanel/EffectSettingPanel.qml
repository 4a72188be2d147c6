import QtQuick
import VelRecorderUtilsUI 1.0
import velrecorder_core 1.0
import "../InfoEvent/InfoEdit.js" as InfoEdit

// How the zoom camera moves and how closely the drawn cursor follows the recorded one.
Column {
    id: page

    readonly property var screenOptions: [
        { text: qsTr("Focused"), value: 0, glyph: "\ue631", name: "Focused",
          preview: "qrc:/images/effect/screen-focused.gif",
          description: qsTr("Animation stabilizes quickly making it easier to follow and read the content") },
        { text: qsTr("Smooth"), value: 1, glyph: "\ue634", name: "Smooth",
          preview: "qrc:/images/effect/screen-smooth.gif",
          description: qsTr("Animation is more fluid. Great for more creative content not focused on reading") }
    ]
    readonly property var cursorOptions: [
        { text: qsTr("Smooth"), value: 1, glyph: "\ue632", name: "Smooth",
          preview: "qrc:/images/effect/cursor-smooth.gif" },
        { text: qsTr("Medium"), value: 2, glyph: "\ue633", name: "Medium",
          preview: "qrc:/images/effect/cursor-medium.gif" },
        { text: qsTr("Fast"), value: 3, glyph: "\ue635", name: "Fast",
          preview: "qrc:/images/effect/cursor-fast.gif" },
        { text: qsTr("Original"), value: 0, glyph: "\ue636", name: "Original", preview: "" }
    ]
    property alias screenHoverIndex: screenRow.hoverIndex
    property alias cursorHoverIndex: cursorRow.hoverIndex

    function descriptionText() {
        const hovered = screenRow.hoveredOption
        if (hovered)
            return hovered.description
        for (const option of screenOptions) {
            if (option.value === globalEditMetadata.screenAnimationStyle)
                return option.description
        }
        return ""
    }

    Item { width: 1; height: 10 }
    NaroText {
        text: qsTr("Screen animation style")
        color: NaroTheme.textColor
        font.pixelSize: 14
    }
    Item { width: 1; height: 12 }
    OptionRow {
        id: screenRow
        objectName: "screenAnimationRow"
        width: parent.width
        options: page.screenOptions
        currentValue: globalEditMetadata.screenAnimationStyle
        onOptionClicked: option => {
            InfoEdit.resultScreenAnimation(option.name)
            funcSetting.setScreenAnimStyle(option.value)
        }
    }
    Item { width: 1; height: 12 }
    NaroText {
        objectName: "screenAnimationDescription"
        width: parent.width
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        text: page.descriptionText()
        color: NaroTheme.currentTheme === 1 ? "#80000000" : NaroTheme.textAltMediumColor
        font.pixelSize: 12
    }
    AnimatedPreview {
        objectName: "screenAnimationPreview"
        source: screenRow.hoveredOption ? screenRow.hoveredOption.preview : ""
    }
    Item { width: 1; height: 32 }
    NaroText {
        text: qsTr("Cursor movement speed")
        color: NaroTheme.textColor
        font.pixelSize: 14
    }
    Item { width: 1; height: 12 }
    OptionRow {
        id: cursorRow
        objectName: "cursorAnimationRow"
        width: parent.width
        options: page.cursorOptions
        currentValue: globalEditMetadata.cursorAnimationStyle
        onOptionClicked: option => {
            InfoEdit.resultCursorAnimation(option.name)
            funcSetting.setCursorAnimStyle(option.value)
        }
    }
    AnimatedPreview {
        objectName: "cursorAnimationPreview"
        source: cursorRow.hoveredOption ? cursorRow.hoveredOption.preview : ""
    }
}
