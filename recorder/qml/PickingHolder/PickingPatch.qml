import QtQuick
import QtQuick.Window
import Orvane.Control 1.0

// A small window over a picking window that draws one part of it: the grabbed screen picture,
// dimmed outside `clear`, and whatever is put into `layer`. Where no compositing manager blends
// windows, what follows the pointer rides in such patches over a picture drawn once, so a new
// highlight moves and redraws a patch, never the whole screen. It takes no input: the picking
// window below keeps tracking the pointer over the whole screen and takes the clicks.
Window {
    id: patch

    property var holder: null
    // The patch and its undimmed part, in the picking window's coordinates.
    property rect area: Qt.rect(0, 0, 0, 0)
    property rect clear: Qt.rect(0, 0, 0, 0)
    // The screen's picture (a CPixmapItem), as the picking window shows it.
    property var picture: null
    // Items in here are placed in the picking window's coordinates.
    readonly property alias layer: layer

    // The area as placed: a new area is taken once per pass of the event loop, so that separate
    // changes of its sides move and resize the window once (a resize costs a frame); what the
    // layer holds follows `placed`, not the area.
    property rect placed: Qt.rect(0, 0, 0, 0)
    property rect placedClear: Qt.rect(0, 0, 0, 0)
    // The corner in whole pixels; the window covers the area.
    readonly property int left: Math.floor(placed.x)
    readonly property int top: Math.floor(placed.y)
    // The undimmed part in the patch's own coordinates, cut to the patch.
    readonly property real clearLeft: Math.max(0, Math.min(width, placedClear.x - left))
    readonly property real clearTop: Math.max(0, Math.min(height, placedClear.y - top))
    readonly property real clearRight: Math.max(clearLeft, Math.min(width, placedClear.x + placedClear.width - left))
    readonly property real clearBottom: Math.max(clearTop, Math.min(height, placedClear.y + placedClear.height - top))

    function place() {
        placed = area
        placedClear = clear
    }

    function showPart() {
        shown.setClipRect(Qt.rect(left, top, width, height))
    }

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.BypassWindowManagerHint
           | Qt.WindowTransparentForInput | Qt.WindowDoesNotAcceptFocus
    color: "#000000"
    screen: holder ? holder.screen : null
    x: (holder ? holder.x : 0) + left
    y: (holder ? holder.y : 0) + top
    width: Math.max(1, Math.ceil(placed.x + placed.width) - left)
    height: Math.max(1, Math.ceil(placed.y + placed.height) - top)

    onAreaChanged: Qt.callLater(place)
    onClearChanged: Qt.callLater(place)
    Component.onCompleted: place()
    onPictureChanged: {
        shown.setPixmap(picture)
        showPart()
    }
    onLeftChanged: showPart()
    onTopChanged: showPart()
    onWidthChanged: showPart()
    onHeightChanged: showPart()

    PixmapDisplay {
        id: shown
        objectName: "patchPicture"
        anchors.fill: parent
    }

    // The dimming around the clear part, as the picking window's four bands.
    Rectangle {
        color: Qt.rgba(0, 0, 0, 0.6)
        width: patch.width
        height: patch.clearTop
    }
    Rectangle {
        color: Qt.rgba(0, 0, 0, 0.6)
        y: patch.clearBottom
        width: patch.width
        height: patch.height - patch.clearBottom
    }
    Rectangle {
        color: Qt.rgba(0, 0, 0, 0.6)
        y: patch.clearTop
        width: patch.clearLeft
        height: patch.clearBottom - patch.clearTop
    }
    Rectangle {
        color: Qt.rgba(0, 0, 0, 0.6)
        x: patch.clearRight
        y: patch.clearTop
        width: patch.width - patch.clearRight
        height: patch.clearBottom - patch.clearTop
    }

    Item {
        id: layer
        x: -patch.left
        y: -patch.top
    }
}
