import QtQuick
import VelRecorderUtilsUI 1.0
import "../InfoEvent/InfoEdit.js" as InfoEdit

// One zoom event of the timeline: whether it zooms, and how far.
Column {
    id: page

    property real settingPanelHeight: 0
    readonly property var element: rootSettingPanel.trackId === "zoom" ? rootSettingPanel.trackModelItem : null
    readonly property bool active: element ? element.isActive : false
    readonly property real level: element && element.zooms !== undefined ? element.zooms : 1

    signal clickBack()

    Column {
        id: upper
        width: parent.width
        Item { width: 1; height: 10 }
        BackLink {
            objectName: "backLink"
            text: qsTr("Close Zoom editor")
            onClicked: {
                InfoEdit.clickReturn("ZoomTrack")
                page.clickBack()
            }
        }
        Item { width: 1; height: 32 }
        SwitchRow {
            objectName: "zoomActiveSwitch"
            width: parent.width
            text: qsTr("Disable zoom")
            checked: page.active
            onUserToggled: {
                InfoEdit.clickZoomSwitch()
                funcSetting.setZoomEditerActive(!page.active)
            }
        }
        Column {
            objectName: "zoomLevelControls"
            width: parent.width
            visible: page.active
            Item { width: 1; height: 32 }
            Item {
                width: parent.width
                height: 32
                NaroText {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Scaling level")
                    color: NaroTheme.textColor
                    font.pixelSize: 14
                }
                ValueBox {
                    objectName: "zoomValueBox"
                    anchors.right: zoomReset.left
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    width: 51
                    text: page.level.toFixed(1) + "X"
                }
                ResetButton {
                    id: zoomReset
                    objectName: "zoomResetButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: {
                        InfoEdit.clickRest("Scaling Level")
                        if (page.element)
                            funcSetting.changeOnce("resetZoomEditerScale", "zooms", 2, page.element)
                    }
                }
            }
            Item { width: 1; height: 12 }
            SettingSlider {
                objectName: "zoomLevelSlider"
                width: parent.width
                from: 1
                to: 8
                stepSize: 0.1
                boundValue: page.level
                change: funcSetting.setZoomEditerScale
                onDragReleased: InfoEdit.resultZoomLevel(page.level.toFixed(1))
            }
        }
        Item { width: 1; height: 32 }
        PanelButton {
            objectName: "applyAllButton"
            width: parent.width
            text: qsTranslate("QObject", "Apply to all scaling")
            onClicked: {
                InfoEdit.clickApplyAll("Zoom")
                if (!page.element)
                    return
                const active = page.element.isActive
                const level = page.element.zooms
                timelinePanel.setTrackAllItemProperty(rootSettingPanel.trackId, "isActive", active)
                timelinePanel.setTrackAllItemProperty(rootSettingPanel.trackId, "zooms", level)
            }
        }
    }
    ElementEditorFooter {
        width: parent.width
        settingPanelHeight: page.settingPanelHeight
        upperHeight: upper.height
        onDeleteClicked: {
            InfoEdit.clickDeleteExcerpt("ZoomTrack")
            const element = page.element
            const track = rootSettingPanel.trackId
            // Going back destroys this page; what the removal needs is taken first.
            const timeline = timelinePanel
            page.clickBack()
            timeline.removeTrackItem(track, element)
        }
    }
}
