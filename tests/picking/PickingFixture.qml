import QtQuick
import VelRecorderUtilsUI
import "qrc:/qml/PickingHolder"

// The picking manager as main.qml holds it, and the theme switch for screenshots.
Item {
    property alias manager: manager

    // The colour of the region's resize handles in the current theme.
    readonly property color handleColour: NaroTheme.purpleColorHigh

    function setTheme(index) { NaroTheme.currentTheme = index }
    function createFrame() { return frameComponent.createObject(null) }
    // As the recording bar places the record frame: on a screen, then the region.
    function placeFrame(frame, index, rect) {
        frame.setScreen(Qt.application.screens[index])
        frame.setGeometry(rect)
    }

    PickingHolderManager { id: manager; objectName: "pickingHolderManager" }
    Component { id: frameComponent; BorderFullWindow {} }
}
