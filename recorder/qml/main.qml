import QtQuick
import QtQuick.Window
import OrvaneEngine 1.0
import VelRecorderUtilsUI 1.0
import Toou2D

// The recorder's root document until its screens arrive: the home window that a second start
// or the tray brings back, while nothing in the recording flow holds it hidden.
Window {
    id: recordMainWindow
    objectName: "recordMainWindow"
    width: 720
    height: 480
    visible: true
    title: qsTranslate("QObject", "Orvane Recorder")
    color: "#FFFFFF"

    // False while a recording, a countdown or a picking is under way.
    property bool canShowMainWindow: true

    function showMainWindow() {
        if (!canShowMainWindow)
            return
        recordMainWindow.show()
        recordMainWindow.raise()
        recordMainWindow.requestActivate()
    }

    // The theme files of the component library's widgets, light at start.
    T2DWorld {
        appThemePaths: ["qrc:/VelRecorderUtilsUI/themes/"]
        appStartupTheme: "Light"
    }

    Connections {
        target: gRecordService
        function onHistoryListChanged() {
            OrvaneEngine.historyListModel.load()
        }
    }

    Image {
        objectName: "logo"
        anchors.centerIn: parent
        width: 128
        height: 128
        sourceSize: Qt.size(256, 256)
        source: "qrc:/images/logo.png"
    }
}
