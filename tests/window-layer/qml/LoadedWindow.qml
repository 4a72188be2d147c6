import QtQuick
import VelRecorderUtilsUI

// A window for the loader to create: it counts its own instances and can close itself.
NaroWindow {
    id: window

    property string caption: "fresh"
    property int serial: 0

    flags: Qt.Window | Qt.FramelessWindowHint
    width: 240 + 2 * margins
    height: 120 + 2 * margins

    // Closes from inside one of its own signal handlers, as a close button does.
    signal closeRequested()
    onCloseRequested: close()
    function closeFromHandler() { closeRequested() }

    NaroText {
        anchors.centerIn: parent
        text: window.caption
    }
}
