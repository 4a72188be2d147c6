import QtQuick
import VelRecorderUtilsUI

// Eight handles around this item's area that resize `window` (any object with x, y, width and
// height), optionally keeping `aspectRatio`; they show while the pointer is over the area and
// hide 500 ms after it leaves.
MouseArea {
    id: adjustItem

    readonly property bool isAdjustSizeItem: true
    property var window
    property real aspectRatio: -1
    property int borderWidth: 12
    property bool borderDotVisible: true
    property bool enableAdjustHelper: containsMouse
    property bool enableAdjust: false
    property bool customAdjust: false
    property bool showCenterRect: false

    signal dragStarted()
    signal dragFinished()
    signal adjustSized(int edges, rect newRect)

    function adjustStatusChanged(active) {
        if (active)
            dragStarted()
        else
            dragFinished()
    }

    acceptedButtons: Qt.NoButton
    hoverEnabled: true

    onEnableAdjustHelperChanged: {
        hideTimer.stop()
        if (enableAdjustHelper)
            enableAdjust = true
        else
            hideTimer.start()
    }

    Timer {
        id: hideTimer
        interval: 500
        onTriggered: adjustItem.enableAdjust = false
    }

    Rectangle {
        anchors.fill: parent
        visible: adjustItem.showCenterRect
        color: "#80000000"
    }

    component Corner: DotMouseRect {
        visible: adjustItem.enableAdjust
        enabledMouse: adjustItem.enabled
        customAdjust: adjustItem.customAdjust
        onAdjustSized: function (edges, newRect) { adjustItem.adjustSized(edges, newRect) }
        onResizingChanged: adjustItem.adjustStatusChanged(resizing)
    }
    component Strip: DotMouseRectBorder {
        visible: adjustItem.enableAdjust
        enabledMouse: adjustItem.enabled
        customAdjust: adjustItem.customAdjust
        dotVisible: adjustItem.borderDotVisible
        borderHeight: adjustItem.borderWidth
        onAdjustSized: function (edges, newRect) { adjustItem.adjustSized(edges, newRect) }
        onResizingChanged: adjustItem.adjustStatusChanged(resizing)
    }

    Corner { objectName: "handleTopLeft"; edges: Qt.LeftEdge | Qt.TopEdge; anchors.left: parent.left; anchors.top: parent.top }
    Strip {
        objectName: "handleTop"
        edges: Qt.TopEdge
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: 12
    }
    Corner { objectName: "handleTopRight"; edges: Qt.RightEdge | Qt.TopEdge; anchors.right: parent.right; anchors.top: parent.top }
    Strip {
        objectName: "handleRight"
        edges: Qt.RightEdge
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 12
        anchors.bottomMargin: 12
    }
    Corner { objectName: "handleBottomRight"; edges: Qt.RightEdge | Qt.BottomEdge; anchors.right: parent.right; anchors.bottom: parent.bottom }
    Strip {
        objectName: "handleBottom"
        edges: Qt.BottomEdge
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: 12
    }
    Corner { objectName: "handleBottomLeft"; edges: Qt.LeftEdge | Qt.BottomEdge; anchors.left: parent.left; anchors.bottom: parent.bottom }
    Strip {
        objectName: "handleLeft"
        edges: Qt.LeftEdge
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 12
        anchors.bottomMargin: 12
    }
}
