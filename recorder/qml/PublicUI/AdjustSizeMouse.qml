import QtQuick
import VelRecorderUtilsUI

// The mouse of one handle: resizes the target (`window` of the enclosing AdjustSizeItem) by one
// edge or the two edges of a corner, optionally at its `aspectRatio`.
MouseArea {
    id: adjustMouse

    property int edges: Qt.TopEdge
    property bool resizing: false
    property point startGlobalPoint: Qt.point(0, 0)
    property rect startRect: Qt.rect(0, 0, 0, 0)
    property bool customAdjust: false

    // The AdjustSizeItem that holds this handle: its `window` is the target.
    readonly property Item owner: {
        let p = parent
        while (p && p.isAdjustSizeItem !== true)
            p = p.parent
        return p
    }
    readonly property var window: owner ? owner.window : null
    readonly property real aspectRatio: owner ? owner.aspectRatio : -1

    signal adjustSized(int edges, rect newRect)

    acceptedButtons: Qt.LeftButton
    hoverEnabled: true
    cursorShape: {
        if (!enabled)
            return Qt.ArrowCursor
        const left = edges & Qt.LeftEdge, right = edges & Qt.RightEdge
        const top = edges & Qt.TopEdge, bottom = edges & Qt.BottomEdge
        if ((left && top) || (right && bottom))
            return Qt.SizeFDiagCursor
        if ((right && top) || (left && bottom))
            return Qt.SizeBDiagCursor
        if (left || right)
            return Qt.SizeHorCursor
        if (top || bottom)
            return Qt.SizeVerCursor
        return Qt.ArrowCursor
    }

    // Keeps the ratio a on rectangle r after a resize by edges e: the width leads at corners.
    function aspectRatioAdjust(a, e, r) {
        if ((e & Qt.LeftEdge) || (e & Qt.RightEdge)) {
            const newHeight = r.width / a
            const diff = r.height - newHeight
            if (e & Qt.TopEdge)
                r.y += diff
            else if (!(e & Qt.BottomEdge) && Math.abs(diff) >= 1)
                r.y += diff / 2
            r.height = newHeight
        }
        if ((e & Qt.TopEdge) || (e & Qt.BottomEdge)) {
            const newWidth = r.height * a
            const diff = r.width - newWidth
            if (e & Qt.LeftEdge)
                r.x += diff
            else if (!(e & Qt.RightEdge) && Math.abs(diff) >= 1)
                r.x += diff / 2
            r.width = newWidth
        }
        return r
    }

    onPressed: function (mouse) {
        startGlobalPoint = QmlHelper.mapToGlobalQt5(adjustMouse, mouse.x, mouse.y)
        startRect = Qt.rect(window.x, window.y, window.width, window.height)
        console.log("startRect = ", startRect)
        resizing = true
    }
    onPositionChanged: function (mouse) {
        if (!resizing)
            return
        const point = QmlHelper.mapToGlobalQt5(adjustMouse, mouse.x, mouse.y)
        const dx = point.x - startGlobalPoint.x
        const dy = point.y - startGlobalPoint.y
        let r = { x: startRect.x, y: startRect.y, width: startRect.width, height: startRect.height }
        if (edges & Qt.LeftEdge) {
            r.x += dx
            r.width -= dx
        }
        if (edges & Qt.RightEdge)
            r.width = startRect.width + dx
        if (edges & Qt.TopEdge) {
            r.y += dy
            r.height -= dy
        }
        if (edges & Qt.BottomEdge)
            r.height = startRect.height + dy
        r = NaroUtilsFunc.normalizedRect(r)
        if (!customAdjust) {
            if (aspectRatio > 0)
                r = aspectRatioAdjust(aspectRatio, edges, r)
            window.x = r.x
            window.y = r.y
            window.width = r.width
            window.height = r.height
        }
        adjustSized(edges, Qt.rect(r.x, r.y, r.width, r.height))
    }
    onReleased: resizing = false
    onCanceled: resizing = false
}
