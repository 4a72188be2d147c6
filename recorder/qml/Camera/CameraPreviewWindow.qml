import QtQuick
import QtQuick.Window
import velrecorder_core
import OrvaneEngine 1.0
import VelRecorderUtilsUI
import "../PublicUI"

// The camera's picture in a small always-on-top window in the bottom-right corner of the usable
// area, dragged by its content and kept out of every screen capture.
Window {
    id: previewWindow

    readonly property size cameraMiniSize: Qt.size(120, 90)
    property bool isCircle: false
    property real aspectRatio: 1
    readonly property real __ratio: isCircle ? 1 : aspectRatio

    title: "NaroWindowCamera"
    width: 480
    height: width * 3 / 4
    flags: Qt.platform.os === "osx"
           ? (Qt.Dialog | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.NoDropShadowWindowHint)
           : (Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowSystemMenuHint
              | Qt.WindowMinimizeButtonHint | Qt.WindowMaximizeButtonHint)
    color: "transparent"
    visible: true

    // Brings the size to the aspect ratio, changing the side that needs the smaller change, and
    // keeps it at least the smallest size.
    function updateWHper() {
        const r = __ratio
        const cw = height * r - width
        const ch = width / r - height
        if (Math.abs(cw) < Math.abs(ch))
            height += ch
        else if (!isNaN(cw))
            width += cw
        if (width < cameraMiniSize.width || height < cameraMiniSize.height) {
            width = cameraMiniSize.width
            height = Math.max(cameraMiniSize.height, cameraMiniSize.width / r)
        }
        width = Math.max(width, cameraMiniSize.width)
        height = Math.max(height, cameraMiniSize.height)
    }

    Component.onCompleted: {
        const area = QmlHelper.getWindowScreenAvailableGeometry(previewWindow)
        width = 0.2 * Math.min(area.width, area.height)
        height = width
        x = area.x + area.width - width
        y = area.y + area.height - height
        console.log("CameraPreviewWindow initial position:", x, y, " size:", width, height)
        updateWHper()
    }

    ExcludeFromCapture {}

    AdjustSizeItem {
        anchors.fill: parent
        window: previewWindow
        aspectRatio: previewWindow.__ratio
        borderDotVisible: false
        // The preview keeps the size it opened with.
        enableAdjustHelper: false

        Item {
            objectName: "cameraPreviewFrame"
            anchors.fill: parent
            anchors.margins: 12

            SystemMoveMouseArea {
                anchors.fill: parent
                dragTarget: previewWindow
                useSystemMove: true
            }
            PreviewOutput {
                objectName: "cameraPreviewOutput"
                anchors.fill: parent
                orvaneEngine: OrvaneEngine
                outputType: PreviewOutput.OutputType_Camera
                fillMode: PreviewOutput.PreserveAspectFit
            }
        }
    }
}
