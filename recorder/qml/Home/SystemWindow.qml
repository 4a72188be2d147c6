import QtQuick
import QtQuick.Window

// The base of the recorder's main windows; like every Window it starts hidden.
Window {
    function showMinimizedEx() {
        showMinimized()
    }
}
