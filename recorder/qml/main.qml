import QtQuick
import QtQuick.Window
import OrvaneEngine 1.0
import VelRecorderUtilsUI 1.0
import Toou2D
import "Home"
import "PickingHolder"
import "RecordBar"
import "InfoEvent/InfoRecord.js" as InfoRecord

// The recorder's root document: the home window and the recording flow around it, from the
// chosen record type through picking, countdown and the recording bar to the editor.
RecordMainWindow {
    id: recordMainWindow
    objectName: "recordMainWindow"

    // False while a recording, a countdown or a picking is under way: the tray and a second
    // program start then leave the home window as it is.
    canShowMainWindow: OrvaneEngine.recordStatus === OrvaneEngine.RecordStatus_Idle
                       && !countdownWidnowLoader.itemVisible
                       && (!selectRecordWindow || !selectRecordWindow.visible)
                       && (!selectBorderWindow || !selectBorderWindow.visible)
                       && pickingHolderManager.screenWindowList.length === 0

    // --- the recording flow ------------------------------------------------------------------
    property point readyStartWindowCenter: Qt.point(0, 0)
    property rect readyStartRecordRect: Qt.rect(0, 0, 0, 0)
    property rect readyStartRecordPixRect: Qt.rect(0, 0, 0, 0)
    property var selectRecordWindow: null
    property var selectBorderWindow: null
    property string currentRecordSource: ""
    property string currentRecordWindowName: ""
    property var authorizationWindow: null

    function initRecord() {
        console.log("[QML] initRecord() recordStatus=" + OrvaneEngine.recordStatus)
        OrvaneEngine.removeAllScreenLayer()
        console.log("[QML] initRecord() removeAllScreenLayer 完成")
        if (selectRecordWindow) {
            selectRecordWindow.destroy()
            selectRecordWindow = null
        }
        if (selectBorderWindow) {
            selectBorderWindow.destroy()
            selectBorderWindow = null
        }
    }

    function setRecordTransientParent(win) {
        recordMainWindow.hide()
        recordMainWindow.transientParent = win
        recordMainWindow.show()
    }

    function checkAndOpenAuthorizationWindow() {
        if (Qt.platform.os !== "osx")
            return true
        if (typeof gNativeEvent === "undefined" || !gNativeEvent || !gNativeEvent.needAuthPermission())
            return true
        if (!authorizationWindow) {
            const component = Qt.createComponent("qrc:/qml/More/AuthorizationPopup.qml")
            if (component.status === Component.Ready)
                authorizationWindow = component.createObject(recordMainWindow)
        }
        if (authorizationWindow)
            authorizationWindow.open()
        return false
    }

    function showError(message, fallback) {
        errorMessageBox.messageText = message ? message : fallback
        errorMessageBox.open()
    }

    function __showHome() {
        recordMainWindow.showNormal()
        recordMainWindow.raise()
        recordMainWindow.requestActivate()
    }

    function __screenRatio(index) {
        const screens = Qt.application.screens
        return index >= 0 && index < screens.length ? NaroUtilsFunc.devicePixelRatio(screens[index]) : 1.0
    }

    function tryStartRecord(pixRect) {
        const seconds = gNaroSettings.recordingCountdown
        console.log("[QML] tryStartRecord() countdown=" + seconds + " pixRect=" + pixRect)
        readyStartRecordPixRect = pixRect
        if (seconds <= 0) {
            startRecording()
            return
        }
        const logical = NaroUtilsFunc.pixelToLogical(pixRect)
        readyStartWindowCenter = Qt.point(logical.x + logical.width / 2, logical.y + logical.height / 2)
        readyStartRecordRect = Qt.rect(logical.x, logical.y, logical.width, logical.height)
        console.log("[QML] tryStartRecord() 显示倒计时 center=" + readyStartWindowCenter)
        countdownWidnowLoader.itemVisible = true
    }

    function qualityName(quality) {
        return ["Best", "High", "Medium", "Low"][quality] || "Best"
    }

    function cameraKind() {
        const cameras = OrvaneEngine.cameraListModel
        if (!cameras || cameras.rowCount() === 0)
            return "None"
        if (!currentWebcamDeviceId)
            return "Off"
        for (let i = 0; i < cameras.rowCount(); ++i) {
            const camera = cameras.deviceAt(i)
            if (camera && camera.deviceId === currentWebcamDeviceId)
                return camera.isBuiltin ? "Inner" : "External"
        }
        return "External"
    }

    function systemAudioText() {
        if (!OrvaneEngine.systemAudioEnabled)
            return "Off"
        if (OrvaneEngine.audioSourceMode !== OrvaneEngine.AudioSourceMode_App)
            return "All"
        const apps = OrvaneEngine.audioAppSourceListModel
        const names = []
        for (let i = 0; apps && i < apps.rowCount(); ++i) {
            const row = apps.index(i, 0)
            if (apps.data(row, 262))
                names.push(apps.data(row, 258))
        }
        return names.length > 0 ? names.join(",") : "Off"
    }

    function startEventAttributes() {
        const microphones = OrvaneEngine.microphoneListModel
        const desktop = []
        if (gNaroSettings.hideDesktopIcons)
            desktop.push("Hide icon")
        if (gNaroSettings.hideTaskbar)
            desktop.push("Hide taskbar")
        return {
            "SecordMode": currentRecordSource,
            "RecordSize": readyStartRecordPixRect.width + "*" + readyStartRecordPixRect.height,
            "Quality": qualityName(gNaroSettings.recordingQuality),
            "VideoFrame": OrvaneEngine.recordFps,
            "Micophone": !microphones || microphones.rowCount() === 0 ? "None"
                                                                     : (OrvaneEngine.microphoneEnabled ? "On" : "Off"),
            "Camera": cameraKind(),
            "SystemAudio": systemAudioText(),
            "Countdown": gNaroSettings.recordingCountdown,
            "RecordContent": currentRecordSource === "Window" ? currentRecordWindowName : "",
            "DesktopSetting": desktop.join(",")
        }
    }

    function startRecording() {
        console.log("[QML] startRecording() 进入 recordStatus=" + OrvaneEngine.recordStatus
                    + " source=" + currentRecordSource)
        let attributes = null
        try {
            attributes = startEventAttributes()
        } catch (e) {
            console.log("Error in startRecording:", e)
        }
        if (gNaroSettings.hideDesktopIcons)
            OrvaneEngine.hideDesktopIconsOnRecord = true
        if (gNaroSettings.hideTaskbar)
            OrvaneEngine.hideTaskbarOnRecord = true
        OrvaneEngine.recordOutputDir = gNaroSettings.outputDir
        OrvaneEngine.recordQuality = gNaroSettings.recordingQuality
        OrvaneEngine.recordZoomEventEnabled = gNaroSettings.autoZoomEffects

        recordMainWindow.hide()
        recordingBar.init()
        recordingBar.show()
        recordingBar.showBorder()
        console.log("[QML] startRecording() 准备调用 OrvaneEngine.startRecord() outputDir=" + gNaroSettings.outputDir
                    + " quality=" + gNaroSettings.recordingQuality)
        const source = currentRecordSource
        OrvaneEngine.startRecord(function () {
            console.log("[QML] startRecord 成功回调")
            // Only a recording that really started is reported as started.
            if (attributes) {
                try {
                    InfoRecord.startRecording(source, attributes)
                } catch (e) {
                    console.log("Error in startRecording:", e)
                }
            }
        }, function (error) {
            console.log("[QML] startRecord 失败回调 error=" + error)
            recordingBar.hideBorder()
            recordingBar.hide()
            __showHome()
            showError(error, qsTranslate("QObject", "Failed to start recording"))
        })
        console.log("[QML] startRecording() OrvaneEngine.startRecord() 调用已返回")
    }

    function __restoreDesktopOptions() {
        if (gNaroSettings.hideDesktopIcons)
            OrvaneEngine.hideDesktopIconsOnRecord = false
        if (gNaroSettings.hideTaskbar)
            OrvaneEngine.hideTaskbarOnRecord = false
    }

    function __isRecording() {
        return OrvaneEngine.recordStatus === OrvaneEngine.RecordStatus_Recording
                || OrvaneEngine.recordStatus === OrvaneEngine.RecordStatus_Paused
    }

    function stopRecording() {
        __restoreDesktopOptions()
        recordingBar.hideBorder()
        recordingBar.hide()
        __showHome()
        if (!__isRecording())
            return
        const source = currentRecordSource
        OrvaneEngine.stopRecord(function (metadataPath, durationMs) {
            console.log("Recording stopped successfully:", metadataPath)
            recordMainWindow.showMinimized()
            QmlHelper.launchEditor(metadataPath)
            gNaroSettings.setValue("Record/lastRecordSeconds", durationMs / 1000)
            gNaroSettings.setValue("Record/lastRecordType", source)
        }, function (errorMsg) {
            console.log("Failed to stop recording:", errorMsg)
        })
    }

    function deleteRecording() {
        __restoreDesktopOptions()
        recordingBar.hideBorder()
        recordingBar.hide()
        __showHome()
        if (__isRecording())
            OrvaneEngine.deleteRecord()
    }

    function __openWindowSelection() {
        const component = Qt.createComponent("SelectRecordWindow.qml")
        if (component.status !== Component.Ready) {
            console.warn("[QML] window selection cannot be created:", component.errorString())
            return
        }
        const chooser = component.createObject(null)
        selectRecordWindow = chooser
        chooser.windowSelected.connect(function (pixRect, screenIndex, windowDetail) {
            __windowSelected(chooser, pixRect, screenIndex, windowDetail)
        })
        chooser.cancelled.connect(function () {
            InfoRecord.cancelRecording("Window")
            chooser.hide()
            console.log("Window selection cancelled")
        })
        chooser.visibleChanged.connect(function () {
            if (!chooser.visible && recordMainWindow.transientParent === chooser)
                setRecordTransientParent(null)
        })
        chooser.showMaximized(recordMainWindow)
        setRecordTransientParent(chooser)
        showScreenBottom()
        recordMainWindow.raise()
    }

    function __windowSelected(chooser, pixRect, screenIndex, windowDetail) {
        const processes = OrvaneEngine.windowListModel ? OrvaneEngine.windowListModel.processListModel : null
        const processName = processes ? processes.selectedProcessName : ""
        currentRecordWindowName = processName || (windowDetail && windowDetail.windowName) || ""
        chooser.hide()
        pickingHolderManager.screenRecordIndex = screenIndex
        pickingHolderManager.screenRecordRect = pixRect
        const logical = NaroUtilsFunc.pixelToLogical(pixRect)
        console.log("Selected window info:", logical, "pixelRect=", pixRect)

        const component = Qt.createComponent("PickingHolder/BorderWindow.qml")
        if (component.status !== Component.Ready) {
            console.warn("[QML] border window cannot be created:", component.errorString())
            return
        }
        const border = component.createObject(null)
        selectBorderWindow = border
        border.startRecording.connect(function (detail) { __startWindowRecording(border, detail) })
        border.visibleChanged.connect(function () {
            if (!border.visible && recordMainWindow.transientParent === border)
                setRecordTransientParent(null)
        })
        setRecordTransientParent(border)
        border.show()
        border.setGeometry(logical)
        border.setWindowDetail(windowDetail, Qt.size(pixRect.width, pixRect.height))
    }

    function __startWindowRecording(border, windowDetail) {
        border.hide()
        initRecord()
        const index = pickingHolderManager.screenRecordIndex
        const stored = pickingHolderManager.screenRecordRect
        const screens = Qt.application.screens
        const target = index >= 0 && index < screens.length ? screens[index] : null
        const rect = NaroUtilsFunc.globalRectToScreenRect(stored, target)
        console.log("Window record region transform:", "global=", stored, "screen=", rect, "dpr=", __screenRatio(index))
        const added = OrvaneEngine.addScreenRegionLayer(index, rect.x, rect.y, rect.width, rect.height, "Custom Area",
                                                        windowDetail ? windowDetail.windowName : "",
                                                        function () {},
                                                        function (errorMsg) {
            showError(errorMsg, qsTranslate("QObject", "Failed to add window region layer."))
            console.log("Failed to add window region layer:", errorMsg)
        })
        if (added)
            tryStartRecord(stored)
    }

    onSelectRecordType: function (recordType) {
        console.log("[QML] 点击录制按钮 recordType=" + recordType + " recordStatus=" + OrvaneEngine.recordStatus)
        initRecord()
        if (recordType === "Screen") {
            currentRecordSource = "Display"
            OrvaneEngine.refreshAvailableScreens()
            pickingHolderManager.selectScreen()
        } else if (recordType === "Custom") {
            currentRecordSource = "Custom"
            OrvaneEngine.refreshAvailableScreens()
            pickingHolderManager.customSize()
        } else if (recordType === "Window") {
            currentRecordSource = "Window"
            __openWindowSelection()
        } else {
            console.log("Unknown record type selected:", recordType)
        }
    }

    onPermissionRequired: checkAndOpenAuthorizationWindow()

    Component.onCompleted: {
        QmlHelper.checkUpdate()
        InfoRecord.infoDevice(QmlHelper.getDeviceInfo())
        InfoRecord.infoScreen(QmlHelper.getScreenInfo())
        InfoRecord.infoMicrophone(QmlHelper.getMicrophoneInfo())
        InfoRecord.infoCamera(QmlHelper.getCameraInfo())
        Qt.callLater(checkAndOpenAuthorizationWindow)
    }

    // The application menu bar exists on macOS only.
    Loader {
        active: Qt.platform.os === "osx"
        source: "qrc:/VelRecorderUtilsUI/SettingsModule/MacSystemMenu.qml"
        onLoaded: {
            item.parentWindow = recordMainWindow
            item.historyListModel = OrvaneEngine.historyListModel
            item.checkProjectResourcesExist = function (filePath) {
                return OrvaneEngine.checkProjectResourcesExist(filePath)
            }
        }
    }

    // The theme files of the component library's widgets, light at start.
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

    // Answers the update check of start-up only; checks started later belong to their windows.
    Connections {
        id: startupUpdateConnections
        target: QmlHelper
        enabled: true
        function onCheckUpdateResult(newVersion, newContent, newUrl, important) {
            startupUpdateConnections.enabled = false
            if (!newVersion)
                return
            const component = Qt.createComponent("qrc:/VelRecorderUtilsUI/SettingsModule/CheckUpdateDialog.qml")
            const dialog = component.status === Component.Ready
                    ? component.createObject(null, { autoCheck: false, checkState: 1, newVersion: newVersion,
                                                     newContent: newContent, newUrl: newUrl, important: important })
                    : null
            if (dialog) {
                dialog.showWindowCenter(recordMainWindow)
                dialog.requestActivate()
            }
        }
    }

    // Set up after the first frame of the home window: the GUI thread is free once the frame
    // has been handed to the render thread.
    Connections {
        id: firstFrameConnections
        target: recordMainWindow
        function onAfterAnimating() {
            firstFrameConnections.enabled = false
            Qt.callLater(function () { recordingBar.shadowPrepared = true })
        }
    }

    Connections {
        target: OrvaneEngine.historyListModel
        function onHistoryRemoved(filePath) {
            gRecordService.notifyHistoryListChanged()
        }
    }

    Connections {
        target: gRecordService
        function onHistoryListChanged() {
            OrvaneEngine.historyListModel.load()
        }
    }

    NaroMessageBox {
        id: errorMessageBox
        objectName: "errorMessageBox"
        visible: false
        cancelButtonVisible: false
    }

    NaroWindowLoader {
        id: countdownWidnowLoader
        objectName: "countdownWidnowLoader"
        tagSource: "qrc:/qml/Countdown/RecordStartCountdown.qml"
        onOpened: {
            if (!itemVisible)
                return
            recordMainWindow.hide()
            if (readyStartWindowCenter.x === 0 && readyStartWindowCenter.y === 0) {
                const s = recordMainWindow.screen
                readyStartWindowCenter = Qt.point(s.virtualX + s.width / 2, s.virtualY + s.height / 2)
            }
            console.log("Showing countdown at center:", readyStartWindowCenter)
            itemWindow.showRecordRect(readyStartRecordRect)
        }
    }

    Connections {
        target: countdownWidnowLoader.itemWindow
        ignoreUnknownSignals: true
        function onCountdownfinish(bstart) {
            console.log("[QML] 倒计时结束 bstart=" + bstart)
            countdownWidnowLoader.itemVisible = false
            if (bstart) {
                startRecording()
            } else {
                InfoRecord.cancelRecording(currentRecordSource)
                __showHome()
            }
        }
    }

    PickingHolderManager {
        id: pickingHolderManager
        objectName: "pickingHolderManager"
        onPickingScreenFinished: function (index, pixRect, screenName) {
            initRecord()
            const added = OrvaneEngine.addScreenLayer(index, "Screen " + (index + 1) + screenName, function () {},
                                                      function (errorMsg) {
                showError(errorMsg, qsTranslate("QObject", "Failed to add screen layer"))
                console.log("Failed to add screen layer:", errorMsg)
            })
            if (added)
                tryStartRecord(pixRect)
        }
        onPickingAreaFinished: function (index, pixRect) {
            initRecord()
            console.log("Picked area rect (pixel coords):", pixRect, "index", index)
            const rect = NaroUtilsFunc.globalRectToScreenRect(pixRect)
            console.log("Picked area rect (screen coords):", rect, "dpr=", __screenRatio(index))
            const added = OrvaneEngine.addScreenRegionLayer(index, rect.x, rect.y, rect.width, rect.height,
                                                            "Custom Area", "", function () {},
                                                            function (errorMsg) {
                showError(errorMsg, qsTranslate("QObject", "Failed to add screen region layer"))
                console.log("Failed to add screen region layer:", errorMsg)
            })
            if (added)
                tryStartRecord(pixRect)
        }
    }

    RecordingBar {
        id: recordingBar
        visible: false
        recordSource: recordMainWindow.currentRecordSource
        recordPixRect: recordMainWindow.readyStartRecordPixRect
        onStopRecording: recordMainWindow.stopRecording()
        onDeleteRecord: recordMainWindow.deleteRecording()
        onRestartFailed: {
            recordMainWindow.__restoreDesktopOptions()
            recordingBar.hideBorder()
            recordingBar.hide()
            recordMainWindow.__showHome()
            recordMainWindow.showError("", qsTranslate("QObject", "Failed to restart recording"))
        }
    }
}
