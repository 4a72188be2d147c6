import QtQuick
import VelRecorderUtilsUI

// A drag area that moves its window: through the window system's move when `useSystemMove` is
// set (falling back to following the pointer where the window system refuses), else by hand.
// A hand-driven move across screens of different scales keeps the size the window had at the
// press.
MouseArea {
    id: area

    property var dragTarget: Window.window
    property bool useSystemMove: false
    property point clickPos: Qt.point(0, 0)
    property real targetScreenDevicePixelRatio: 1.0
    property size targetWindowSize: Qt.size(0, 0)
    property bool __movingByHand: false

    cursorShape: Qt.SizeAllCursor
    hoverEnabled: true
    propagateComposedEvents: useSystemMove

    function updateTargWindowSize() {
        if (!dragTarget)
            return
        dragTarget.width = targetWindowSize.width
        dragTarget.height = targetWindowSize.height
        targetScreenDevicePixelRatio = dragTarget.screen.devicePixelRatio
    }

    function __recordPress(mouse) {
        clickPos = Qt.point(mouse.x, mouse.y)
        targetScreenDevicePixelRatio = dragTarget.screen.devicePixelRatio
        targetWindowSize = Qt.size(dragTarget.width, dragTarget.height)
    }

    onPressed: mouse => {
        __movingByHand = false
        if (!dragTarget)
            return
        focus = true
        if (useSystemMove) {
            if (containsMouse && !QmlHelper.startSystemMove(dragTarget)) {
                __recordPress(mouse)
                __movingByHand = true
            }
        } else {
            __recordPress(mouse)
            __movingByHand = true
        }
    }
    onReleased: __movingByHand = false
    onCanceled: __movingByHand = false

    onPositionChanged: mouse => {
        if (!pressed || !__movingByHand || !dragTarget)
            return
        const dx = mouse.x - clickPos.x
        const dy = mouse.y - clickPos.y
        dragTarget.setX(dragTarget.x + dx)
        dragTarget.setY(dragTarget.y + dy)
        if (dragTarget.screen.devicePixelRatio !== targetScreenDevicePixelRatio) {
            console.log("target window ratio changed")
            updateTargWindowSize()
        }
    }
}
