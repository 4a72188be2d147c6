import QtQuick
import QtQuick.Templates as T

// A flickable area with the theme's scroll bars, which users configure in place through
// verticalIndicator and horizontalIndicator.
Flickable {
    id: control

    // Content scrolled out of the view must not paint over the items around it.
    clip: true

    property alias verticalIndicator: verticalBar
    property alias horizontalIndicator: horizontalBar

    T.ScrollBar.vertical: NaroScrollBar {
        id: verticalBar
        z: 2
    }
    T.ScrollBar.horizontal: NaroScrollBar {
        id: horizontalBar
        z: 2
    }
}
