import QtQuick
import Qt5Compat.GraphicalEffects

// The drop shadow of framed windows, menus and popups, used as the layer effect of their
// background while NaroTheme.layerEnable is true. The shadow has no offset and surrounds the
// item evenly; shadowBlur 1.0 is a 32 px blur.
DropShadow {
    property bool shadowEnabled: true
    property color shadowColor: "#40000000"
    property real shadowBlur: 0.5
    // Drawn at 1.0 only: the shadow always has the item's size.
    property real shadowScale: 1.0

    color: shadowEnabled ? shadowColor : "transparent"
    radius: shadowBlur * 32
    samples: 33
    horizontalOffset: 0
    verticalOffset: 0
    transparentBorder: true
}
