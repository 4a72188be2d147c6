import QtQuick
import VelRecorderUtilsUI 1.0
import "../InfoEvent/InfoEdit.js" as InfoEdit

// The project-wide camera overlay: shown or hidden, placement, size, corners and mirroring.
Column {
    id: page

    Item { width: 1; height: 10 }
    SwitchRow {
        objectName: "showCameraSwitch"
        width: parent.width
        text: qsTr("Camera display")
        checked: globalEditMetadata.showCamera
        onUserToggled: {
            InfoEdit.clickHideCamera()
            funcSetting.setShowCamera(!globalEditMetadata.showCamera)
        }
    }
    Column {
        width: parent.width
        visible: globalEditMetadata.showCamera

        CameraPlacement {
            width: parent.width
            source: "Camera Edit"
            posType: globalEditMetadata.cameraPosType
            position: globalEditMetadata.cameraPos
            cameraSize: globalEditMetadata.cameraSize
            roundCorner: globalEditMetadata.cameraRoundCorner
            setPosType: funcSetting.setCameraPosType
            setPos: funcSetting.setCameraPos
            setSize: funcSetting.setCameraSize
            setRoundCorner: funcSetting.setCameraRoundCorner
        }
        Item { width: 1; height: 32 }
        SwitchRow {
            objectName: "cameraMirrorSwitch"
            width: parent.width
            text: qsTr("Camera mirroring")
            checked: globalEditMetadata.cameraMirror
            onUserToggled: {
                InfoEdit.clickCameraMirror()
                funcSetting.setCameraMirror(!globalEditMetadata.cameraMirror)
            }
        }
    }
}
