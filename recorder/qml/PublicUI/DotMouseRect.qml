import QtQuick
import VelRecorderUtilsUI

// A corner handle: a 12 px dot that resizes by two edges.
Rectangle {
    id: dot

    property alias edges: dotMouse.edges
    property alias customAdjust: dotMouse.customAdjust
    property alias resizing: dotMouse.resizing
    property alias enabledMouse: dotMouse.enabled

    signal adjustSized(int edges, rect newRect)

    width: 12
    height: 12
    radius: 6
    z: 3
    color: NaroTheme.purpleColorHigh

    AdjustSizeMouse {
        id: dotMouse
        objectName: "dotMouse"
        anchors.fill: parent
        onAdjustSized: function (edges, newRect) { dot.adjustSized(edges, newRect) }
    }
}
