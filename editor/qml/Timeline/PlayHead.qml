import QtQuick

// A vertical marker with a shield-shaped head. It reports drags of its head as the pointer's
// lead over the head and leaves the time arithmetic to its owner.
Item {
    id: root

    property color color: "#00D9FF"
    property bool draggable: false
    readonly property bool isDragging: grabArea.active

    signal dragStarted()
    signal dragPositionChanged(real deltaX)
    signal dragEnded()

    width: 12
    z: 100

    Canvas {
        id: head
        width: root.width
        height: root.width * 1.68
        onPaint: {
            const ctx = getContext("2d")
            const w = width, h = height, body = h * 0.65, r = 2
            ctx.reset()
            ctx.fillStyle = root.color
            ctx.beginPath()
            ctx.moveTo(0, r)
            ctx.arcTo(0, 0, r, 0, r)
            ctx.lineTo(w - r, 0)
            ctx.arcTo(w, 0, w, r, r)
            ctx.lineTo(w, body)
            ctx.lineTo(w / 2, h)
            ctx.lineTo(0, body)
            ctx.closePath()
            ctx.fill()
        }
        Connections {
            target: root
            function onColorChanged() { head.requestPaint() }
        }
    }

    Rectangle {
        x: (root.width - width) / 2
        y: head.height - 2
        width: 2
        height: Math.max(0, root.height - y)
        color: root.color
    }

    MouseArea {
        id: grabArea
        objectName: "playHeadGrab"
        property bool active: false
        property real pressX: 0
        x: -4
        y: -4
        width: root.width + 8
        height: head.height + 8
        enabled: root.draggable
        hoverEnabled: root.draggable
        preventStealing: true
        cursorShape: !root.draggable ? Qt.ArrowCursor : (active ? Qt.ClosedHandCursor : Qt.OpenHandCursor)
        onPressed: mouse => { pressX = mouse.x; active = false }
        onPositionChanged: mouse => {
            if (!pressed)
                return
            if (!active) {
                if (Math.abs(mouse.x - pressX) < Qt.styleHints.startDragDistance)
                    return
                active = true
                root.dragStarted()
            }
            const deltaX = mouse.x - pressX
            if (Math.abs(deltaX) > 0.5)
                root.dragPositionChanged(deltaX)
        }
        onReleased: finish()
        onCanceled: finish()
        function finish() {
            if (active) {
                active = false
                root.dragEnded()
            }
        }
    }
}
