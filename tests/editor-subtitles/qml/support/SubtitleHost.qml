import QtQuick
import VelRecorderUtilsUI 1.0

// The subtitle page inside a stand-in of the right panel, in a stand-in of the main window with
// its names: `mainWindow`, `globalEditMetadata`, `timelinePanel`, and the panel's `rootSettingPanel`
// and `funcSetting` with the two setters the page calls, recording undo steps as the right
// panel does.
Rectangle {
    id: mainWindow

    property var globalEditMetadata: fakeMetadata
    property alias timeline: timelinePanel
    property alias funcs: funcSetting
    property alias rightPanel: rootSettingPanel
    property alias panelLoader: panelLoader
    readonly property var panel: panelLoader.item
    // Given to the page before it completes (where the shared language menu is found).
    property var panelProperties: ({})

    width: 1160
    height: 760
    color: NaroTheme.backgroundColor

    QtObject {
        id: fakeMetadata
        property bool showSubtitle: true
        property int subtitleFontSize: 24
    }

    Item {
        id: timelinePanel
        property real currentPosition: 0
    }

    QtObject {
        id: funcSetting
        property var calls: []
        property var dragStart: null

        function record(name, args) {
            calls = calls.concat([[name].concat(args)])
        }
        function handleUndoStep(isStart, key, value) {
            if (isStart) {
                dragStart = value
            } else if (dragStart !== null && dragStart !== value) {
                UndoManager.pushPropertyChange(globalEditMetadata, key, dragStart, value)
                dragStart = null
            }
        }
        function setShowSubtitle(v) {
            record("setShowSubtitle", [v])
            const old = globalEditMetadata.showSubtitle
            if (old === v)
                return
            globalEditMetadata.showSubtitle = v
            UndoManager.pushPropertyChange(globalEditMetadata, "showSubtitle", old, v)
        }
        function setSubtitleFontSize(v, isChanging) {
            record("setSubtitleFontSize", isChanging === undefined ? [v] : [v, isChanging])
            globalEditMetadata.subtitleFontSize = v
            if (isChanging !== undefined)
                handleUndoStep(isChanging, "subtitleFontSize", v)
        }
    }

    Rectangle {
        id: rootSettingPanel
        property int settingPanelHeight: mainWindow.height - 40
        x: mainWindow.width - width - 20
        y: 10
        width: 360
        height: mainWindow.height - 20
        radius: 10
        color: NaroTheme.currentTheme === 1 ? "#FFF5F5F5" : "#0FA1BBFF"

        Flickable {
            anchors.fill: parent
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            contentHeight: panelLoader.height
            clip: true

            Loader {
                id: panelLoader
                x: 10
                width: parent.width - 26
                Component.onCompleted: setSource("qrc:/qml/Subtitle/SubtitleSettingPanel.qml",
                                                 Object.assign({ width: width,
                                                                 settingPanelHeight: rootSettingPanel.settingPanelHeight },
                                                               mainWindow.panelProperties))
                onStatusChanged: if (status === Loader.Error) console.warn("SubtitleHost: the page did not load")
            }
        }
    }
}
