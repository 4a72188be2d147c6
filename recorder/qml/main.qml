import QtQuick
import QtQuick.Window
import VelRecorderUtilsUI 1.0

Window {
    id: recordMainWindow
    objectName: "recordMainWindow"
    width: 720
    height: 480
    visible: true
    title: qsTranslate("QObject", "Orvane Recorder")
    color: "#FFFFFF"
}
