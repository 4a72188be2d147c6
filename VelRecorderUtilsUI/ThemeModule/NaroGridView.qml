import QtQuick
import QtQuick.Templates as T

// A grid with the theme's scroll bar above its cells.
GridView {
    synchronousDrag: false

    T.ScrollBar.vertical: NaroScrollBar {
        z: 2
    }
}
