import QtQuick
import VelRecorderUtilsUI 1.0
import OrvaneEditor 1.0
import "../InfoEvent/InfoEdit.js" as InfoEdit

// Position presets, the custom layout button, size and corner radius of the camera: the
// project-wide camera page and the camera clip page share it, each with its own setters.
Column {
    id: placement

    property int posType: 0
    property point position: Qt.point(0, 0)
    property int cameraSize: 20
    property int roundCorner: 0
    // Usage-event source name.
    property string source: ""
    property var setPosType: null
    property var setPos: null
    property var setSize: null
    property var setRoundCorner: null

    Item { width: 1; height: 32 }
    NaroText {
        text: qsTranslate("CameraSettingPanel", "Camera position")
        color: NaroTheme.textColor
        font.pixelSize: 14
    }
    Item { width: 1; height: 12 }
    PositionGrid {
        objectName: "positionGrid"
        width: parent.width
        currentType: placement.posType
        onPresetClicked: (type, name) => {
            InfoEdit.resultCameraLocation(name, placement.source)
            placement.setPosType(type)
        }
    }
    Item { width: 1; height: 12 }
    PanelButton {
        objectName: "customLayoutButton"
        width: parent.width
        text: qsTranslate("CameraSettingPanel", "Custom")
        onClicked: {
            InfoEdit.clickCustomCamera(placement.source)
            customCameraDialog.customCallback = placement.setPos
            mainWindow.pauseVideoForDialog()
            customCameraDialog.openDialog(placement.cameraSize, placement.position)
        }
    }
    Item { width: 1; height: 32 }
    LabelValueRow {
        width: parent.width
        text: qsTranslate("CameraSettingPanel", "Camera size")
        valueText: placement.cameraSize
    }
    Item { width: 1; height: 12 }
    SettingSlider {
        objectName: "cameraSizeSlider"
        width: parent.width
        from: 20
        to: 100
        boundValue: placement.cameraSize
        change: placement.setSize
        onDragReleased: InfoEdit.clickCameraSize(String(placement.cameraSize), placement.source)
    }
    Item { width: 1; height: 32 }
    LabelValueRow {
        width: parent.width
        text: qsTranslate("CameraSettingPanel", "Rounded corners")
        valueText: placement.roundCorner
    }
    Item { width: 1; height: 12 }
    SettingSlider {
        objectName: "cameraRoundCornerSlider"
        width: parent.width
        from: 0
        to: 50
        boundValue: placement.roundCorner
        change: placement.setRoundCorner
        onDragReleased: InfoEdit.clickCameraCorners(String(placement.roundCorner), placement.source)
    }
}
