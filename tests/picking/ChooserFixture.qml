import QtQuick
import VelRecorderUtilsUI
import "qrc:/qml"
import "qrc:/qml/PickingHolder"

// The window chooser and the frame around a chosen window, created as main.qml creates them.
Item {
    function setTheme(index) { NaroTheme.currentTheme = index }
    function createChooser() { return chooserComponent.createObject(null) }
    function createFrame() { return frameComponent.createObject(null) }
    function showChooser(chooser) { chooser.showMaximized(chooser) }
    // As main.qml hides it.
    function hideChooser(chooser) { chooser.visible = false }
    function frameFor(frame, rect, name, size) {
        frame.setGeometry(rect)
        frame.setWindowDetail({ "windowName": name, "windowIcon": "" }, size)
    }

    Component { id: chooserComponent; SelectRecordWindow {} }
    Component { id: frameComponent; BorderWindow {} }
}
