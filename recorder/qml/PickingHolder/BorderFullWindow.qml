import QtQuick
import QtQuick.Window
import VelRecorderUtilsUI
import velrecorder_core
import "../PublicUI"

// The record frame: over one whole screen, dims what is outside the recorded area and draws a
// dashed frame around it; never takes the mouse and stays out of the recording.
Window {
    id: frameWindow

    property bool showRecordFrame: true
    property real areaX: 0
    property real areaY: 0
    property real areaW: 100
    property real areaH: 100
    property color overlayColor: Qt.rgba(0, 0, 0, 0.3)

    function setScreen(tScreen) {
        frameWindow.screen = tScreen
        frameWindow.x = tScreen.virtualX
        frameWindow.y = tScreen.virtualY
        frameWindow.width = tScreen.width
        frameWindow.height = tScreen.height
    }

    // rect: the recorded region in global device pixels.
    function setGeometry(rect, unused) {
        const r = NaroUtilsFunc.devicePixelRatio(frameWindow.screen)
        areaX = (rect.x - frameWindow.x) / r
        areaY = (rect.y - frameWindow.y) / r
        areaW = rect.width / r
        areaH = rect.height / r
    }

    title: "HalvexExcludeWnd"
    color: "transparent"
    // On X11 the window manager's frame around a managed window would still take the clicks
    // that the window itself lets through: the frame window is not managed.
    flags: Qt.platform.os === "osx"
           ? (Qt.ToolTip | Qt.FramelessWindowHint | Qt.WindowTransparentForInput)
           : (Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowTransparentForInput
              | (Qt.platform.os === "linux" ? Qt.X11BypassWindowManagerHint : 0))

    ExcludeFromCapture { objectName: "frameExclusion" }

    Item {
        anchors.fill: parent
        visible: frameWindow.showRecordFrame

        Rectangle {
            objectName: "dimTop"
            color: frameWindow.overlayColor
            x: 0; y: 0
            width: frameWindow.width
            height: Math.max(0, frameWindow.areaY)
        }
        Rectangle {
            objectName: "dimBottom"
            color: frameWindow.overlayColor
            x: 0; y: frameWindow.areaY + frameWindow.areaH
            width: frameWindow.width
            height: Math.max(0, frameWindow.height - frameWindow.areaY - frameWindow.areaH)
        }
        Rectangle {
            objectName: "dimLeft"
            color: frameWindow.overlayColor
            x: 0; y: frameWindow.areaY
            width: Math.max(0, frameWindow.areaX)
            height: frameWindow.areaH
        }
        Rectangle {
            objectName: "dimRight"
            color: frameWindow.overlayColor
            x: frameWindow.areaX + frameWindow.areaW; y: frameWindow.areaY
            width: Math.max(0, frameWindow.width - frameWindow.areaX - frameWindow.areaW)
            height: frameWindow.areaH
        }

        DotMouseRectBorder {
            edges: Qt.TopEdge
            enabledMouse: false
            x: frameWindow.areaX; y: frameWindow.areaY - height / 2
            width: frameWindow.areaW
        }
        DotMouseRectBorder {
            edges: Qt.BottomEdge
            enabledMouse: false
            x: frameWindow.areaX; y: frameWindow.areaY + frameWindow.areaH - height / 2
            width: frameWindow.areaW
        }
        DotMouseRectBorder {
            edges: Qt.LeftEdge
            enabledMouse: false
            x: frameWindow.areaX - width / 2; y: frameWindow.areaY
            height: frameWindow.areaH
        }
        DotMouseRectBorder {
            edges: Qt.RightEdge
            enabledMouse: false
            x: frameWindow.areaX + frameWindow.areaW - width / 2; y: frameWindow.areaY
            height: frameWindow.areaH
        }
    }
}
