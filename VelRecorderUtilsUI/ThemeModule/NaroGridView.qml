import QtQuick
import QtQuick.Templates as T

// A grid with the theme's scroll bar above its cells.
GridView {
    // Cells scrolled out of the view must not paint over the items around it.
    clip: true
    synchronousDrag: false

    T.ScrollBar.vertical: NaroScrollBar {
        z: 2
    }
}
