import QtQuick

// A ring showing a progress from 0 to 1, repainted at most every 500 ms.
Item {
    id: root

    property real progress: 0
    property string bgColor: "#3f4553"
    property string barColor: "#FFC99DFF"

    Canvas {
        id: canvas
        objectName: "canvas"
        anchors.fill: parent

        // The value last painted.
        property real progress: 0

        onPaint: {
            const ctx = getContext("2d")
            const r = width / 2 - 2
            const cx = width / 2
            const cy = height / 2
            ctx.clearRect(0, 0, width, height)
            ctx.lineWidth = 3
            ctx.strokeStyle = root.bgColor
            ctx.beginPath()
            ctx.arc(cx, cy, r, 0, 2 * Math.PI, false)
            ctx.stroke()

            ctx.strokeStyle = root.barColor
            ctx.lineCap = "round"
            ctx.beginPath()
            if (root.progress >= 1)
                ctx.arc(cx, cy, r, 0, 2 * Math.PI, false)
            else if (root.progress > 0)
                ctx.arc(cx, cy, r, 1.5 * Math.PI, Math.PI * (2 * root.progress - 0.5), false)
            ctx.stroke()
        }

        Timer {
            interval: 500
            repeat: true
            running: true
            onTriggered: {
                if (root.progress !== canvas.progress) {
                    canvas.progress = root.progress
                    canvas.requestPaint()
                }
            }
        }
    }
}
