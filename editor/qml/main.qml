import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Toou2D 1.0
import VelRecorderUtilsUI 1.0
// The editor's singletons come first: the core module also names a type OrvaneEditor.
import OrvaneEditor 1.0
import velrecorder_core 1.0
import "InfoEvent/InfoEdit.js" as InfoEdit
import "Preview"
import "RightPanel"
import "Timeline"

// The editor's one window: header, preview column, right panel, centre tool bar and timeline.
// It owns the project's editing metadata, saves the project after every change of the undo
// history and carries the window-wide shortcuts.
ApplicationWindow {
    id: mainWindow
    objectName: "editorMainWindow"

    property alias globalEditMetadata: editMetadata
    readonly property bool isMaximized: visibility === Window.Maximized
    // Set once the first composed picture has been drawn in the preview area.
    property bool firstFrameShown: false

    width: 1160 + 16
    height: 686 + 16
    minimumWidth: width
    minimumHeight: height
    visible: true
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowMinimizeButtonHint | Qt.WindowMaximizeButtonHint
           | Qt.WindowSystemMenuHint
    color: "transparent"
    title: qsTranslate("QObject", "Orvane Editor")

    background: Rectangle {
        color: NaroTheme.backgroundColor
        radius: mainWindow.isMaximized ? 0 : 8
        border.width: mainWindow.isMaximized ? 0 : 1
        border.color: NaroTheme.borderColor
    }

    function pauseVideoForDialog() {
        if (!OrvaneEditor.pause)
            OrvaneEditor.togglePause()
    }

    function bringToFront() {
        if (visibility === Window.Minimized)
            showMaximized()
        raise()
        requestActivate()
    }

    T2DWorld {
        id: app_theme
        appStartupTheme: "Light"
        appThemePaths: ["qrc:/VelRecorderUtilsUI/themes/"]
        mouseAreaCursorShape: Qt.PointingHandCursor
    }

    FontLoader { id: semibold; source: "qrc:/VelRecorderUtilsUI/fonts/Inter-SemiBold.ttf" }
    FontLoader { id: norbold; source: "qrc:/VelRecorderUtilsUI/fonts/Inter-Bold.ttf" }
    FontLoader { id: medium; source: "qrc:/VelRecorderUtilsUI/fonts/Inter-Medium.ttf" }
    FontLoader { id: light; source: "qrc:/VelRecorderUtilsUI/fonts/Inter-Medium.ttf" }
    FontLoader { id: regular; source: "qrc:/VelRecorderUtilsUI/fonts/Inter-Medium.ttf" }

    NetworkManager { id: networkManager }

    EditMetadata { id: editMetadata }

    // The settings button's menu, made on first use: a window of its own.
    property var appSettingsMenu: null
    Component {
        id: appSettingsMenuComponent
        AppSettingsMenu {
            parentWindow: mainWindow
            onSubWindowActivated: mainWindow.pauseVideoForDialog()
        }
    }

    EditMainHeader {
        id: mainHeader
        objectName: "mainHeader"
        targetWindow: mainWindow
        onSettingsMenuRequested: anchor => {
            if (!mainWindow.appSettingsMenu)
                mainWindow.appSettingsMenu = appSettingsMenuComponent.createObject(mainWindow)
            mainWindow.appSettingsMenu.showMenu(anchor)
        }
        x: 0
        y: 0
        width: parent.width
        height: 48
    }

    Rectangle {
        id: splitterRect
        anchors.top: mainHeader.bottom
        width: parent.width
        height: 1
        color: NaroTheme.aideLowColor
    }

    ColumnLayout {
        id: mainColumn
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.bottomMargin: 10
        anchors.topMargin: mainHeader.height + 11
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 10

            ColumnLayout {
                id: previewColumn
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                PreviewAreaTopBar {
                    id: topToolbar
                    objectName: "topToolbar"
                    Layout.fillWidth: true
                    Layout.leftMargin: 10
                    Layout.preferredHeight: 50
                }

                PreviewArea {
                    id: previewArea
                    objectName: "previewArea"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }

            Loader {
                id: rightPanel
                objectName: "rightPanel"
                Layout.preferredWidth: 360
                Layout.fillHeight: true
                active: false
                sourceComponent: RightPanel {}
            }
        }

        EditCenterToolBar {
            id: editCenterToolBar
            objectName: "editCenterToolBar"
            timelinePanel: timelinePanel
            rightPanelToolWidth: 360
            Layout.fillWidth: true
            Layout.preferredHeight: 50
        }

        TimelinePanel {
            id: timelinePanel
            objectName: "timelinePanel"
            showCameraTrack: editCenterToolBar.cameraLayoutChecked
            showZoomTrack: editCenterToolBar.autoZoomChecked

            Layout.fillWidth: true
            Layout.preferredHeight: 106 + (showCameraTrack ? 56 : 0) + (showZoomTrack ? 56 : 0)
            Behavior on Layout.preferredHeight { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        }
    }

    NaroWindowResizeBorder {
        targetWindow: mainWindow
        enabled: !mainWindow.isMaximized
    }

    NaroMessageBox {
        id: openProjectErrorDialog
        objectName: "openProjectErrorDialog"
        messageText: qsTranslate("QObject", "Project Error")
        subMessageText: qsTranslate("QObject", "Failed to open project. The project file may be corrupted or resources are missing.")
        acceptText: qsTranslate("QObject", "OK")
        cancelButtonVisible: false
        onAccepted: Qt.quit()
        onRejected: Qt.quit()

        // The one button is the default answer.
        Shortcut {
            sequences: ["Return", "Enter"]
            onActivated: openProjectErrorDialog.accept()
        }
    }

    // Saves once per change of the undo index, after the event that changed it.
    function saveAfterUndoChange() {
        if (!OrvaneEditor.isProjectOpen())
            return
        editMetadata.saveToJson()
        UndoManager.markSaved()
    }

    Connections {
        target: UndoManager
        function onIndexChanged(index) { Qt.callLater(mainWindow.saveAfterUndoChange) }
    }
    Connections {
        target: gRecordClient
        function onActivateWindowRequested() { mainWindow.bringToFront() }
        function onHistoryListChanged() {
            if (OrvaneEditor.isProjectOpen())
                OrvaneEditor.historyListModel().load()
        }
    }
    // A second editor started for this project brings this one forward.
    Connections {
        target: OrvaneEditorApp
        function onShowActionDeskSignal() { mainWindow.bringToFront() }
    }
    Connections {
        target: OrvaneEditor
        function onUpdateRealTime(timeMs) { timelinePanel.currentPosition = timeMs }
    }
    Connections {
        target: timelinePanel
        function onTrackItemClicked(trackId, delegateModelItem, canDelete) {
            if (rightPanel.item)
                rightPanel.item.setTrackSettingPage(trackId, delegateModelItem, canDelete)
        }
        function onTrackItemRemoved(trackId, index) {
            if (rightPanel.item)
                rightPanel.item.trackItemRemoved(trackId, index)
        }
    }
    Connections {
        target: OrvaneEditor
        enabled: !mainWindow.firstFrameShown
        function onUpdateFrame() { frameWatch.armed = true }
    }
    // The first picture counts as shown when the window has presented a frame after it arrived.
    Connections {
        id: frameWatch
        property bool armed: false
        target: mainWindow
        enabled: armed && !mainWindow.firstFrameShown
        function onFrameSwapped() {
            mainWindow.firstFrameShown = true
            console.info("[EditorMain] First composed frame shown")
            OrvaneEditor.startPlaybackDecoding()
        }
    }

    Connections {
        id: errorDialogOpener
        target: mainWindow
        enabled: false
        function onFrameSwapped() {
            enabled = false
            Qt.callLater(function() {
                openProjectErrorDialog.showWindowCenter(mainWindow)
                openProjectErrorDialog.open()
            })
        }
    }

    Shortcut {
        sequences: [StandardKey.Undo]
        onActivated: UndoManager.undo()
    }
    Shortcut {
        sequences: [StandardKey.Redo, "Ctrl+Y"]
        onActivated: UndoManager.redo()
    }
    Shortcut {
        sequence: "Space"
        onActivated: OrvaneEditor.togglePause()
    }

    Component.onCompleted: {
        if (screen) {
            x = screen.virtualX + (screen.width - width) / 2
            y = screen.virtualY + (screen.height - height) / 2
        }
        showMaximized()
        if (!projectOpenSuccess) {
            InfoEdit.infoFailedOpen()
            // Once the main window has been drawn, so the dialog is shown above it.
            errorDialogOpener.enabled = true
            return
        }
        editMetadata.init(OrvaneEditor)
        timelinePanel.initTimeline()
        OrvaneEditor.historyListModel().historyRemoved.connect(function() { gRecordClient.notifyHistoryListChanged() })
        editCenterToolBar.cameraLayoutChecked = globalEditMetadata.cameraValid
        rightPanel.active = true
    }
}
