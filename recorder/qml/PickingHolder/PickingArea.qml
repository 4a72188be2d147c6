import QtQuick
import QtQuick.Window
import Orvane.Control 1.0
import Orvane.Window 1.0
import VelRecorderUtilsUI

// The automatic picking layer of a picking window: follows the other program's window under
// the pointer, or the rectangle being drawn, and magnifies the pixels around the pointer.
Item {
    id: area

    property bool underMouse: false
    property color pointedColor: "transparent"
    property real pointedX: 0
    property real pointedY: 0
    property var curScreen: null
    property var holderWindow: null
    // The screen's picture grabbed on entering.
    property var picture: null
    // A window of ours over the layer that takes the pointer (the size panel's): the highlight
    // stays while the pointer is on it, as it does over the panel's own controls.
    property var heldBy: null
    // The picking window draws the grabbed screen itself (no compositing manager): the
    // magnifier then rides in a window the X server paints from a picture of ours.
    property bool backdropDrawn: false

    readonly property real ratio: NaroUtilsFunc.devicePixelRatio(area.curScreen)

    signal needRestore()
    signal rectChanged(rect rect)
    signal startPicking()

    function clear() {
        area.picture = null
        magnifier.setPixmap(null)
    }

    function screenShot() {
        if (!area.curScreen)
            return
        area.picture = gCursorWindowRect.captureScreen(area.curScreen.virtualX, area.curScreen.virtualY)
        magnifier.setPixmap(area.picture)
    }

    function follow(x, y) {
        area.pointedX = Math.round(x * area.ratio)
        area.pointedY = Math.round(y * area.ratio)
        area.pointedColor = magnifier.setClipRect(Qt.rect(x - 5, y - 5, 10, 10))
        if (area.backdropDrawn)
            drawnLoupe.follow(Qt.point(x, y), Qt.size(area.width, area.height),
                              "%1, %2".arg(area.pointedX).arg(area.pointedY), area.pointedColor.toString())
    }

    MouseArea {
        id: pickMouse
        objectName: "pickMouse"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        property point pressPoint: Qt.point(0, 0)

        onEntered: {
            // Back from the size panel (or from outside) the pointer need not move again soon:
            // the window under it is picked where it came in. A leave that was not one (see
            // below) left underMouse set, and nothing changed.
            const back = !area.underMouse
            area.underMouse = true
            if (back && !pressed) {
                area.rectChanged(gCursorWindowRect.pickRect(Qt.point(mouseX, mouseY), area))
                area.follow(mouseX, mouseY)
            }
        }
        onExited: {
            // Qt also reports leaving when a window of ours is shown or moved under the
            // pointer, while the X server still has the pointer over the picking window.
            if (area.visible && gCursorWindowRect.pointerOn(area.holderWindow))
                return
            area.underMouse = false
            if (area.visible && !gCursorWindowRect.pointerOn(area.heldBy))
                area.rectChanged(Qt.rect(0, 0, 0, 0))
        }
        onPressed: function (mouse) {
            pressPoint = Qt.point(mouse.x, mouse.y)
            area.startPicking()
        }
        onReleased: area.needRestore()
        onPositionChanged: function (mouse) {
            if (pressed) {
                const r = NaroUtilsFunc.normalizedRect({ x: pressPoint.x, y: pressPoint.y,
                                                         width: mouse.x - pressPoint.x,
                                                         height: mouse.y - pressPoint.y })
                area.rectChanged(Qt.rect(r.x, r.y, r.width, r.height))
            } else {
                area.rectChanged(gCursorWindowRect.pickRect(Qt.point(mouse.x, mouse.y), area))
            }
            area.follow(mouse.x, mouse.y)
        }
    }

    // The magnifier and the cross hair follow the pointer in a small window of their own: a
    // pointer move that keeps the highlighted window redraws this window, not the screen.
    Window {
        id: loupe
        objectName: "loupeWindow"
        readonly property real boxX: pickMouse.mouseX > area.width - 150 ? pickMouse.mouseX - 130
                                                                          : pickMouse.mouseX + 50
        readonly property real boxY: pickMouse.mouseY > area.height - 150 ? pickMouse.mouseY - 150
                                                                           : pickMouse.mouseY
        // The window's corner in the layer's coordinates: it spans the box and the cross hair.
        readonly property real left: Math.min(boxX, pickMouse.mouseX - 40)
        readonly property real top: Math.min(boxY, pickMouse.mouseY - 40)

        flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.BypassWindowManagerHint
               | Qt.WindowTransparentForInput | Qt.WindowDoesNotAcceptFocus
        color: "transparent"
        screen: area.holderWindow ? area.holderWindow.screen : null
        x: (area.holderWindow ? area.holderWindow.x : 0) + left
        y: (area.holderWindow ? area.holderWindow.y : 0) + top
        width: Math.max(boxX + 80, pickMouse.mouseX + 40) - left
        height: Math.max(boxY + 120, pickMouse.mouseY + 40) - top
        visible: area.visible && area.underMouse && !area.backdropDrawn

        Rectangle {
            id: magnifierBox
            objectName: "magnifierBox"
            visible: area.underMouse
            width: 80
            height: 120
            radius: 6
            color: "#242222"
            border.color: "#2f2f2f"
            border.width: 1
            x: loupe.boxX - loupe.left
            y: loupe.boxY - loupe.top

            PixmapDisplay {
                id: magnifier
                objectName: "magnifier"
                width: 80
                height: 80
                Rectangle { x: 40; width: 1; height: 80; color: "#9361FF" }
                Rectangle { y: 40; width: 80; height: 1; color: "#9361FF" }
            }
            Text {
                y: 80
                width: 80
                height: 20
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: "#FFFFFF"
                font.pixelSize: 11
                // Laid out only where this window shows the magnifier.
                text: area.backdropDrawn ? "" : "%1, %2".arg(area.pointedX).arg(area.pointedY)
            }
            Text {
                y: 100
                width: 80
                height: 20
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: "#FFFFFF"
                font.pixelSize: 11
                text: area.backdropDrawn ? "" : area.pointedColor.toString()
            }
        }

        // The cross hair centred on the pointer.
        Item {
            visible: area.underMouse
            width: 80
            height: 80
            x: pickMouse.mouseX - 40 - loupe.left
            y: pickMouse.mouseY - 40 - loupe.top
            Rectangle {
                anchors.centerIn: parent
                width: 40
                height: 40
                radius: 20
                color: "transparent"
                border.color: "#9361FF"
                border.width: 1
            }
            Rectangle { x: 40; width: 1; height: 80; color: "#9361FF" }
            Rectangle { y: 40; width: 80; height: 1; color: "#9361FF" }
        }
    }

    LoupeWindow {
        id: drawnLoupe
        objectName: "drawnLoupeWindow"
        holder: area.holderWindow
        picture: area.backdropDrawn ? area.picture : null
        visible: area.visible && area.underMouse && area.backdropDrawn
    }
}
