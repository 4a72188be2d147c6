import QtQuick
import QtQuick.Templates as T
import VelRecorderUtilsUI 1.0
import "../InfoEvent/InfoEdit.js" as InfoEdit

// The playback speed of one video clip of the timeline. The speed reaches the clip at the
// release of the slider, through the timeline, which keeps the other tracks in step.
Column {
    id: page

    property real settingPanelHeight: 0
    readonly property var element: rootSettingPanel.trackId === "video" ? rootSettingPanel.trackModelItem : null

    signal clickBack()

    Column {
        id: upper
        width: parent.width
        Item { width: 1; height: 10 }
        BackLink {
            objectName: "backLink"
            text: qsTr("Close Slice editor")
            onClicked: {
                InfoEdit.clickReturn("TimeTrack")
                page.clickBack()
            }
        }
        Item { width: 1; height: 32 }
        Item {
            width: parent.width
            height: 32
            NaroText {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Play speed")
                color: NaroTheme.textColor
                font.pixelSize: 14
            }
            ValueBox {
                id: speedBox
                objectName: "speedValueBox"
                anchors.right: speedReset.left
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                width: 39
                text: speedSlider.value.toFixed(1)
            }
            ResetButton {
                id: speedReset
                objectName: "speedResetButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                onClicked: {
                    InfoEdit.clickRest("Speed")
                    funcSetting.setSliceEditerSpeed(1, false)
                }
            }
        }
        Item { width: 1; height: 12 }
        NaroSlider {
            id: speedSlider
            objectName: "speedSlider"
            width: parent.width
            implicitHeight: 16
            state: "blue"
            from: 0.5
            to: 8
            stepSize: 0.1
            snapMode: T.Slider.NoSnap
            value: page.element ? page.element.speed : 1
            onPressedChanged: {
                funcSetting.setSliceEditerSpeed(value, pressed)
                if (!pressed)
                    InfoEdit.resultVideoSpeed(value.toFixed(1))
            }
        }
        Item { width: 1; height: 32 }
        PanelButton {
            objectName: "applyAllButton"
            width: parent.width
            text: qsTranslate("QObject", "Apply to all scaling")
            onClicked: {
                InfoEdit.clickApplyAll("Video")
                if (page.element)
                    timelinePanel.setTrackAllItemProperty(rootSettingPanel.trackId, "speed", page.element.speed)
            }
        }
    }
    ElementEditorFooter {
        width: parent.width
        settingPanelHeight: page.settingPanelHeight
        upperHeight: upper.height
        onDeleteClicked: {
            InfoEdit.clickDeleteExcerpt("TimeTrack")
            const element = page.element
            const track = rootSettingPanel.trackId
            // Going back destroys this page; what the removal needs is taken first.
            const timeline = timelinePanel
            page.clickBack()
            timeline.removeTrackItem(track, element)
        }
    }
}
