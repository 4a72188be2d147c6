import QtQuick
import QtQuick.Window
import QtTest
import VelRecorderUtilsUI
import OrvaneEditor 1.0
import velrecorder_core 1.0
import "qrc:/qml/Preview"

// The top bar, the preview area and the centre tool bar on the real editor facade and project.
Item {
    id: mainWindow
    width: 1176
    height: 702

    property int pauseCalls: 0
    function pauseVideoForDialog() {
        ++pauseCalls
        if (!OrvaneEditor.pause)
            OrvaneEditor.togglePause()
    }

    EditMetadata { id: globalEditMetadata }

    TimelineDouble {
        id: timelinePanel
        showZoomTrack: toolBar.autoZoomChecked
        showCameraTrack: toolBar.cameraLayoutChecked
    }

    Column {
        width: parent.width
        PreviewAreaTopBar {
            id: topBar
            x: 10
            width: parent.width - 10
            height: 50
        }
        PreviewArea {
            id: previewArea
            width: parent.width
            height: 400
        }
        EditCenterToolBar {
            id: toolBar
            width: parent.width
            height: 50
            rightPanelToolWidth: 360
            timelinePanel: timelinePanel
        }
    }

    SignalSpy { id: undoIndex; target: UndoManager; signalName: "indexChanged" }

    TestCase {
        name: "PreviewColumn"
        when: windowShown

        function initTestCase() {
            globalEditMetadata.init(OrvaneEditor)
            compare(globalEditMetadata.projectName, "Fixture")
            toolBar.cameraLayoutChecked = globalEditMetadata.cameraValid
        }

        function startRename() {
            // A dialog of an earlier test may have taken the activation.
            mainWindow.Window.window.requestActivate()
            tryVerify(() => mainWindow.Window.active)
            const area = findChild(topBar, "projectNameArea")
            // The bar lays the name out on its next polish.
            tryVerify(() => area.width > 0)
            mouseClick(area)
            verify(topBar.projectNameRow.editing)
            const input = findChild(topBar, "projectNameInput")
            verify(input.activeFocus)
            compare(input.selectedText, globalEditMetadata.projectName)
            return input
        }
        function typeText(text) {
            for (const c of text)
                keyClick(c)
        }

        function test_renameCommitsOnceOnReturn() {
            const notices = gRecordClient.notifyCount
            const steps = UndoManager.count
            startRename()
            typeText("  Launch demo  ")
            keyClick(Qt.Key_Return)
            verify(!topBar.projectNameRow.editing)
            compare(globalEditMetadata.projectName, "Launch demo")
            compare(testSupport.projectNameOnDisk(), "Launch demo")
            compare(testSupport.historyNameOnDisk(), "Launch demo")
            compare(gRecordClient.notifyCount, notices + 1)
            // The focus loss that follows commits nothing more; no undo step either.
            mainWindow.forceActiveFocus()
            compare(gRecordClient.notifyCount, notices + 1)
            compare(UndoManager.count, steps)
        }

        function test_renameLeavesTheName_data() {
            return [
                { tag: "same name after trimming", keys: "", escape: false },
                { tag: "blank", keys: " ", escape: false, clear: true },
                { tag: "escape after typing", keys: "Other", escape: true },
            ]
        }
        function test_renameLeavesTheName(data) {
            const before = globalEditMetadata.projectName
            const notices = gRecordClient.notifyCount
            const modified = testSupport.projectFileModified()
            const input = startRename()
            if (data.clear)
                keyClick(Qt.Key_Delete)
            else
                keyClick(Qt.Key_End)
            typeText(data.keys)
            keyClick(data.escape ? Qt.Key_Escape : Qt.Key_Return)
            verify(!topBar.projectNameRow.editing)
            compare(globalEditMetadata.projectName, before)
            compare(input.text, before)
            compare(testSupport.projectNameOnDisk(), before)
            compare(testSupport.projectFileModified(), modified)
            compare(gRecordClient.notifyCount, notices)
        }

        function test_renameStopsAt255Characters() {
            const input = startRename()
            keyClick(Qt.Key_Delete)
            for (let i = 0; i < 260; ++i)
                keyClick(Qt.Key_B)
            compare(input.text.length, 255)
            keyClick(Qt.Key_Escape)
        }

        function test_bannerFollowsTheFacade() {
            const banner = previewArea.resolutionReducedBanner
            compare(banner.visible, OrvaneEditor.previewResolutionReduced && !banner.dismissed)
            banner.dismissed = true
            verify(!banner.visible)
            // A new reduction shows it again; a notice of no reduction leaves it dismissed.
            OrvaneEditor.previewResolutionReducedChanged(false)
            verify(banner.dismissed)
            OrvaneEditor.previewResolutionReducedChanged(true)
            verify(!banner.dismissed)
        }

        function test_aspectRatio_data() {
            return [
                { tag: "16 : 9", index: 1, size: Qt.size(640, 360) },
                { tag: "9 : 16", index: 2, size: Qt.size(202, 360) },
                { tag: "4 : 3", index: 3, size: Qt.size(480, 360) },
                { tag: "3 : 4", index: 4, size: Qt.size(270, 360) },
                { tag: "1 : 1", index: 5, size: Qt.size(360, 360) },
                { tag: "4 : 5", index: 6, size: Qt.size(288, 360) },
                { tag: "original", index: 0, size: Qt.size(640, 360) },
            ]
        }
        function test_aspectRatio(data) {
            const before = globalEditMetadata.canvasRatioType
            const beforeSize = globalEditMetadata.canvasSize
            const steps = UndoManager.count
            toolBar.ratioMenu.popup()
            const item = findChild(toolBar.ratioMenu.contentItem, "ratioItem" + data.index)
            verify(item)
            tryCompare(toolBar.ratioMenu, "opened", true)
            mouseClick(item)
            tryCompare(toolBar.ratioMenu, "visible", false)
            compare(globalEditMetadata.canvasRatioType, data.index + 1)
            compare(globalEditMetadata.canvasSize, data.size)
            verify(item.customChecked)
            compare(UndoManager.count, before === data.index + 1 ? steps : steps + 1)
            // The same entry again is no step of its own.
            toolBar.chooseRatio(data.index)
            compare(UndoManager.count, before === data.index + 1 ? steps : steps + 1)
            if (before !== data.index + 1) {
                mouseClick(findChild(toolBar, "undoButton"))
                compare(globalEditMetadata.canvasRatioType, before)
                compare(globalEditMetadata.canvasSize, beforeSize)
                verify(!item.customChecked)
                mouseClick(findChild(toolBar, "redoButton"))
                compare(globalEditMetadata.canvasRatioType, data.index + 1)
            }
        }

        function test_undoRedoFollowTheHistory() {
            UndoManager.clear()
            verify(!findChild(toolBar, "undoButton").enabled)
            verify(!findChild(toolBar, "redoButton").enabled)
            toolBar.chooseRatio(globalEditMetadata.canvasRatioType === 2 ? 2 : 1)
            verify(findChild(toolBar, "undoButton").enabled)
            UndoManager.undo()
            verify(!findChild(toolBar, "undoButton").enabled)
            verify(findChild(toolBar, "redoButton").enabled)
        }

        function test_zoomButtons_data() {
            return [
                { tag: "in to the top", level: 98, button: "zoomInButton", after: 100, disabled: "zoomInButton" },
                { tag: "out to the bottom", level: 3, button: "zoomOutButton", after: 0, disabled: "zoomOutButton" },
                { tag: "from a fitted level", level: 33.86, button: "zoomInButton", after: 38.86, disabled: "" },
            ]
        }
        function test_zoomButtons(data) {
            timelinePanel.zoomLevel = data.level
            const steps = UndoManager.count
            compare(findChild(toolBar, "zoomSlider").value, data.level)
            mouseClick(findChild(toolBar, data.button))
            fuzzyCompare(timelinePanel.zoomLevel, data.after, 1e-9)
            if (data.disabled !== "")
                verify(!findChild(toolBar, data.disabled).enabled)
            compare(UndoManager.count, steps)
        }

        function test_splitAndPlay() {
            const split = findChild(toolBar, "splitButton")
            mouseClick(split)
            compare(timelinePanel.editMode, "cut")
            verify(split.checked)
            mouseClick(split)
            compare(timelinePanel.editMode, "select")
            const paused = OrvaneEditor.pause
            mouseClick(findChild(toolBar, "playButton"))
            tryCompare(OrvaneEditor, "pause", !paused)
            mouseClick(findChild(toolBar, "playButton"))
            tryCompare(OrvaneEditor, "pause", paused)
        }

        function test_trackMenu() {
            timelinePanel.zoomItemCount = 2
            const button = findChild(toolBar, "trackVisibilityButton")
            compare(button.text, "3 visible timelines")
            mouseClick(button)
            tryCompare(toolBar.trackMenu, "opened", true)
            const autoZoom = findChild(toolBar.trackMenu.contentItem, "autoZoomItem")
            verify(!autoZoom.enabled)
            timelinePanel.zoomItemCount = 0
            verify(autoZoom.enabled)
            mouseClick(autoZoom)
            verify(!toolBar.autoZoomChecked)
            compare(button.text, "2 visible timelines")
            const camera = findChild(toolBar.trackMenu.contentItem, "cameraLayoutItem")
            compare(camera.enabled, globalEditMetadata.cameraValid)
            timelinePanel.cameraItemCount = 1
            verify(!camera.enabled)
            timelinePanel.cameraItemCount = 0
            toolBar.autoZoomChecked = true
            toolBar.trackMenu.close()
        }

        function test_withoutTimeline() {
            toolBar.timelinePanel = null
            compare(findChild(toolBar, "trackVisibilityButton").text, "2 visible timelines")
            compare(findChild(toolBar, "currentTimeText").text, "00:00:00")
            compare(findChild(toolBar, "totalTimeText").text, "00:00:00")
            verify(!findChild(toolBar, "zoomInButton").enabled)
            verify(!findChild(toolBar, "zoomOutButton").enabled)
            toolBar.toggleSplit()
            toolBar.zoomBy(5)
            toolBar.timelinePanel = timelinePanel
            compare(timelinePanel.editMode, "select")
        }

        // The crop dialog is another screen's; without it a click shows nothing.
        function test_cropOpensItsDialogWhenThere() {
            const available = Qt.createComponent(toolBar.cropDialogUrl).status === Component.Ready
            const pauses = mainWindow.pauseCalls
            mouseClick(findChild(toolBar, "cropButton"))
            compare(toolBar.cropVideoDialog !== null, available)
            compare(mainWindow.pauseCalls, available ? pauses + 1 : pauses)
            if (toolBar.cropVideoDialog)
                toolBar.cropVideoDialog.close()
        }

        function test_times() {
            timelinePanel.currentPosition = 65000
            timelinePanel.previewTotalDuration = 125400
            compare(findChild(toolBar, "currentTimeText").text, "01:05")
            compare(findChild(toolBar, "totalTimeText").text, "02:05")
        }
    }
}
