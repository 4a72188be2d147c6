import QtQuick
import QtQuick.Window
import VelRecorderUtilsUI 1.0

Window {
    id: editorMainWindow
    objectName: "editorMainWindow"
    width: 1280
    height: 800
    visible: true
    title: qsTranslate("QObject", "Orvane Editor")
    color: "#FFFFFF"
}
