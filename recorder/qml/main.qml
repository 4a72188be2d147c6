import QtQuick
import QtQuick.Window
import OrvaneEngine 1.0
import VelRecorderUtilsUI
import Toou2D
import "Home"

// The recorder's root document: the home window that a second start or the tray brings back,
// while nothing in the recording flow holds it hidden.
RecordMainWindow {
    id: recordMainWindow
    objectName: "recordMainWindow"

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
}
