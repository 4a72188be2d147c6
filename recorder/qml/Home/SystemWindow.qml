import QtQuick
import QtQuick.Window

// The hidden base of the recorder's main windows.
Window {
    visibility: Window.Hidden

    function showMinimizedEx() {
        showMinimized()
    }
}
