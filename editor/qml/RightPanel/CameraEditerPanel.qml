import QtQuick
import "../InfoEvent/InfoEdit.js" as InfoEdit

// The placement of one camera clip of the timeline, the element bound in the right panel.
Column {
    id: page

    property real settingPanelHeight: 0
    readonly property var element: rootSettingPanel.trackId === "camera" ? rootSettingPanel.trackModelItem : null

    signal clickBack()

    Column {
        id: upper
        width: parent.width
        Item { width: 1; height: 10 }
        BackLink {
            objectName: "backLink"
            text: qsTr("Close Camera editor")
            onClicked: {
                InfoEdit.clickReturn("CameraTrack")
                page.clickBack()
            }
        }
        CameraPlacement {
            width: parent.width
            source: "Camera track"
            posType: page.element ? page.element.posType : 0
            position: page.element ? page.element.position : Qt.point(0, 0)
            cameraSize: page.element ? page.element.size : 20
            roundCorner: page.element ? page.element.roundCorner : 0
            setPosType: funcSetting.setCameraEditerPosType
            setPos: funcSetting.setCameraEditerPos
            setSize: funcSetting.setCameraEditerSize
            setRoundCorner: funcSetting.setCameraEditerRoundCorner
        }
    }
    ElementEditorFooter {
        width: parent.width
        settingPanelHeight: page.settingPanelHeight
        upperHeight: upper.height
        onDeleteClicked: {
            InfoEdit.clickDeleteExcerpt("CameraTrack")
            const element = page.element
            const track = rootSettingPanel.trackId
            // Going back destroys this page; what the removal needs is taken first.
            const timeline = timelinePanel
            page.clickBack()
            timeline.removeTrackItem(track, element)
        }
    }
}
