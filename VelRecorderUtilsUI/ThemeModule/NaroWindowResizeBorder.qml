import QtQuick
import VelRecorderUtilsUI

// Eight press areas along the edges and corners of a frameless window; a press hands the resize
// to the window system, which applies the window's own minimum and maximum sizes. Declared after
// the window's other content so that it lies above it.
Item {
    id: border

    required property var targetWindow
    property int borderWidth: 8

    anchors.fill: parent

    // Where the window system refuses the resize, the area follows the pointer itself.
    component Edge: MouseArea {
        id: area
        property int edges: 0
        property bool manual: false
        property point pressAt
        property rect startGeometry

        enabled: border.enabled
        acceptedButtons: Qt.LeftButton
        onPressed: mouse => {
            manual = !QmlHelper.startSystemResize(border.targetWindow, edges)
            if (!manual)
                return
            const w = border.targetWindow
            pressAt = mapToGlobal(mouse.x, mouse.y)
            startGeometry = Qt.rect(w.x, w.y, w.width, w.height)
        }
        onReleased: manual = false
        onPositionChanged: mouse => {
            if (!manual)
                return
            const w = border.targetWindow
            const at = mapToGlobal(mouse.x, mouse.y)
            const g = startGeometry
            const limit = (v, lo, hi) => Math.max(lo, hi > 0 ? Math.min(v, hi) : v)
            let nx = g.x, ny = g.y, nw = g.width, nh = g.height
            if (edges & Qt.LeftEdge) {
                nw = limit(g.width - (at.x - pressAt.x), w.minimumWidth, w.maximumWidth)
                nx = g.x + g.width - nw
            } else if (edges & Qt.RightEdge) {
                nw = limit(g.width + (at.x - pressAt.x), w.minimumWidth, w.maximumWidth)
            }
            if (edges & Qt.TopEdge) {
                nh = limit(g.height - (at.y - pressAt.y), w.minimumHeight, w.maximumHeight)
                ny = g.y + g.height - nh
            } else if (edges & Qt.BottomEdge) {
                nh = limit(g.height + (at.y - pressAt.y), w.minimumHeight, w.maximumHeight)
            }
            w.x = nx
            w.y = ny
            w.width = nw
            w.height = nh
        }
    }

    Edge {
        objectName: "leftEdge"
        x: 0; y: border.borderWidth
        width: border.borderWidth; height: border.height - 2 * border.borderWidth
        cursorShape: Qt.SizeHorCursor
        edges: Qt.LeftEdge
    }
    Edge {
        objectName: "rightEdge"
        x: border.width - border.borderWidth; y: border.borderWidth
        width: border.borderWidth; height: border.height - 2 * border.borderWidth
        cursorShape: Qt.SizeHorCursor
        edges: Qt.RightEdge
    }
    Edge {
        objectName: "topEdge"
        x: border.borderWidth; y: 0
        width: border.width - 2 * border.borderWidth; height: border.borderWidth
        cursorShape: Qt.SizeVerCursor
        edges: Qt.TopEdge
    }
    Edge {
        objectName: "bottomEdge"
        x: border.borderWidth; y: border.height - border.borderWidth
        width: border.width - 2 * border.borderWidth; height: border.borderWidth
        cursorShape: Qt.SizeVerCursor
        edges: Qt.BottomEdge
    }
    Edge {
        objectName: "topLeftCorner"
        x: 0; y: 0
        width: border.borderWidth; height: border.borderWidth
        cursorShape: Qt.SizeFDiagCursor
        edges: Qt.LeftEdge | Qt.TopEdge
    }
    Edge {
        objectName: "topRightCorner"
        x: border.width - border.borderWidth; y: 0
        width: border.borderWidth; height: border.borderWidth
        cursorShape: Qt.SizeBDiagCursor
        edges: Qt.RightEdge | Qt.TopEdge
    }
    Edge {
        objectName: "bottomLeftCorner"
        x: 0; y: border.height - border.borderWidth
        width: border.borderWidth; height: border.borderWidth
        cursorShape: Qt.SizeBDiagCursor
        edges: Qt.LeftEdge | Qt.BottomEdge
    }
    Edge {
        objectName: "bottomRightCorner"
        x: border.width - border.borderWidth; y: border.height - border.borderWidth
        width: border.borderWidth; height: border.borderWidth
        cursorShape: Qt.SizeFDiagCursor
        edges: Qt.RightEdge | Qt.BottomEdge
    }
}
