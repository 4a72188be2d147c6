import QtQuick
import VelRecorderUtilsUI

// A modal frameless tool window with the accept / reject protocol of a dialog. It blocks its
// parent window (the whole application on macOS).
NaroWindow {
    id: dialog

    signal accepted()
    signal rejected()

    flags: Qt.Tool | Qt.FramelessWindowHint
    modality: Qt.platform.os === "osx" ? Qt.ApplicationModal : Qt.WindowModal
    margins: 8

    function accept() {
        accepted()
        close()
    }

    function reject() {
        rejected()
        close()
    }

    function centerParentWindow(parentWindow) {
        x = parentWindow.x + parentWindow.width / 2 - width / 2
        y = parentWindow.y + parentWindow.height / 2 - height / 2
    }
}
