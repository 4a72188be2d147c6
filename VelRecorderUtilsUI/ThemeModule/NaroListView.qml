import QtQuick
import QtQuick.Templates as T
import VelRecorderUtilsUI

// A list with a rounded highlight that glides to the current item, and the theme's scroll bar.
ListView {
    id: control

    property int highlightRadius: 8
    property color highlightColor: NaroTheme.systemAltColor

    clip: true
    headerPositioning: ListView.OverlayHeader
    highlight: Rectangle {
        radius: control.highlightRadius
        color: control.highlightColor
    }
    highlightFollowsCurrentItem: true
    highlightMoveDuration: 200
    highlightMoveVelocity: -1
    highlightResizeDuration: 0
    displayMarginEnd: 0

    T.ScrollBar.vertical: NaroScrollBar {
        id: scrollBarVertical
        minimumSize: 0.1
    }
}
