import QtQuick
import QtQuick.Window
import VelRecorderUtilsUI
import OrvaneEditor 1.0
import "../InfoEvent/InfoEdit.js" as InfoEdit

// Turns the open project into a video file: name, folder and four options on the first page,
// then the progress with Cancel, then success (open the folder) or failure (retry). The
// project's export controller does the work; this window only collects and shows.
Window {
    id: dialog
    objectName: "exportDialog"

    // 0 ready (options), 1 exporting, 2 failed, 3 succeeded.
    property int exportStatus: 0
    property int exportFormat: 0
    property int exportResolution: 0
    property int exportFrameRate: 0
    property int exportQuality: 0
    property int exportProgress: 0
    property string exportFilePath: ""
    property real exportStartTime: 0
    // The project could not be read for export: the failure page says so and retries the load.
    property bool loadFailed: false
    property string estimateText: ""
    // The project's export controller; the editor's own unless one was given.
    property var controller: null

    readonly property var formatList: NaroUtilsFunc.getExportFormatList()
    readonly property var resolutionList: NaroUtilsFunc.getExportResolutionList()
    readonly property var frameRateList: NaroUtilsFunc.getExportFrameRateList()
    readonly property var qualityList: NaroUtilsFunc.getExportQualityList()
    readonly property string nameProblem: fileNameProblem(optionsPage.nameText)
    readonly property string titleText: exportStatus === 1 ? qsTr("Exporting video")
        : exportStatus === 2 ? qsTr("Export failed")
        : exportStatus === 3 ? qsTr("Export successful") : qsTr("Export")

    signal initCompleted()

    flags: Qt.Dialog | Qt.FramelessWindowHint
    modality: Qt.ApplicationModal
    color: "transparent"
    title: titleText

    // The controller writes the name inside the chosen folder and refuses anything else.
    function fileNameProblem(name) {
        const trimmed = name.trim()
        if (name.length > 0 && trimmed.length === 0)
            return qsTr("The file name cannot be blank.")
        if (name.indexOf("/") >= 0)
            return qsTr("The file name cannot contain \"/\".")
        if (trimmed === "." || trimmed === "..")
            return qsTr("The file name cannot be \".\" or \"..\".")
        return ""
    }

    // A stored index beyond its list shows and exports as the nearest entry.
    function clampIndex(value, list) {
        return Math.max(0, Math.min(list.length - 1, Math.floor(Number(value) || 0)))
    }

    function setExportPrograms() {
        controller.setExportParam(exportFormat, exportResolution, exportFrameRate, exportQuality)
    }

    function openDialog() {
        if (!controller)
            controller = OrvaneEditor.exportController()
        if (!controller) {
            console.warn("[ExportDialog] no export controller")
            return
        }
        loadFailed = !controller.load()
        exportStatus = loadFailed ? 2 : 0
        exportFormat = clampIndex(gNaroSettings.exportFormat, formatList)
        exportResolution = clampIndex(gNaroSettings.exportResolution, resolutionList)
        exportFrameRate = clampIndex(gNaroSettings.exportFrameRate, frameRateList)
        exportQuality = clampIndex(gNaroSettings.exportQuality, qualityList)
        optionsPage.nameText = loadFailed ? "" : controller.defaultExportFileName
        if (!loadFailed)
            setExportPrograms()
        exportSignals.enabled = !loadFailed
        estimateSignals.enabled = !loadFailed
        controller.exportFileSizeEstimateChanged()
        initCompleted()
        showWindowCentred()
        popup.open()
        InfoEdit.infoExport()
    }

    function showWindowCentred() {
        const host = transientParent
        if (host) {
            x = host.x + Math.round((host.width - width) / 2)
            y = host.y + Math.round((host.height - height) / 2)
        }
        show()
        raise()
        requestActivate()
    }

    function doExport() {
        exportProgress = 0
        exportStatus = 1
        exportStartTime = Date.now()
        exportSignals.enabled = true
        controller.setOutputFileName(optionsPage.nameText)
        controller.setOutputPath(optionsPage.folderText)
        startTimer.restart()
    }

    function cancelExport() {
        InfoEdit.clickCancelExport()
        startTimer.stop()
        exportStatus = 0
        exportSignals.enabled = false
        controller.cancelExport()
    }

    function close() {
        startTimer.stop()
        exportSignals.enabled = false
        estimateSignals.enabled = false
        if (controller)
            controller.close()
        popup.close()
        dialog.hide()
    }

    function chooseOption(option, index, text) {
        if (option === "format") {
            exportFormat = index
            gNaroSettings.exportFormat = index
        } else if (option === "resolution") {
            exportResolution = index
            gNaroSettings.exportResolution = index
            InfoEdit.resultChangeResolution(text)
        } else if (option === "frameRate") {
            exportFrameRate = index
            gNaroSettings.exportFrameRate = index
            InfoEdit.resultChangeFrame(text)
        } else if (option === "quality") {
            exportQuality = index
            gNaroSettings.exportQuality = index
            InfoEdit.resultChangeQuality(text)
        }
        setExportPrograms()
    }

    Timer {
        id: startTimer
        objectName: "exportStartTimer"
        interval: 500
        repeat: false
        onTriggered: dialog.controller.startExport()
    }

    Connections {
        id: exportSignals
        target: dialog.controller
        enabled: false
        ignoreUnknownSignals: true
        function onUpdateProgress(progress) {
            dialog.exportProgress = Math.max(0, Math.min(100, Math.floor(progress)))
        }
        function onExportFinished(outputPath) {
            dialog.exportFilePath = outputPath
            dialog.exportStatus = 3
            const seconds = Math.round((Date.now() - dialog.exportStartTime) / 1000)
            const megabytes = (QmlHelper.getFileSize(outputPath) / 1048576).toFixed(1)
            InfoEdit.resultExport("Success", seconds + " S", megabytes + " M")
        }
        function onExportError(error) {
            console.warn("[ExportDialog] export failed:", error)
            dialog.exportStatus = 2
            InfoEdit.resultExport("Failed", "", "")
        }
    }
    Connections {
        id: estimateSignals
        target: dialog.controller
        enabled: false
        ignoreUnknownSignals: true
        function onExportFileSizeEstimateChanged() {
            dialog.estimateText = qsTr("Estimated size: %1")
                .arg(NaroUtilsFunc.formatBytes(dialog.controller.exportFileSizeEstimate, 1))
        }
    }

    MPopup {
        id: popup
        objectName: "exportPopup"
        anchors.centerIn: parent
        width: dialog.exportStatus === 0 ? 700 : 500
        height: dialog.exportStatus === 0 ? 536 : 280
        modal: true
        closePolicy: MPopup.NoAutoClose
        bgColor: NaroTheme.backgroundHighColor
        bgBorderColor: NaroTheme.borderColor

        contentItem: Item {
            // A click on empty space ends an edit of the name field.
            MouseArea {
                anchors.fill: parent
                onClicked: forceActiveFocus()
            }

            Item {
                id: header
                width: parent.width
                height: 60

                MacSystemBtns {
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    visible: Qt.platform.os === "osx" && dialog.exportStatus !== 1
                    isShowMinimizeBtn: false
                    isShowMaximizeBtn: false
                    onCloseClicked: dialog.close()
                }
                NaroText {
                    objectName: "exportTitle"
                    anchors.left: Qt.platform.os === "osx" ? undefined : parent.left
                    anchors.leftMargin: 20
                    anchors.horizontalCenter: Qt.platform.os === "osx" ? parent.horizontalCenter : undefined
                    anchors.verticalCenter: parent.verticalCenter
                    text: dialog.titleText
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    color: NaroTheme.textHighColor
                }
                NaroFontButton {
                    objectName: "exportCloseButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    visible: Qt.platform.os !== "osx" && dialog.exportStatus !== 1
                    fontText: "\ue617"
                    fontSize: 16
                    iconBackgourndSize: 28
                    onClicked: dialog.close()
                }
            }
            Rectangle {
                id: divider
                anchors.top: header.bottom
                width: parent.width
                height: 1
                color: NaroTheme.splitLineColor
            }

            ExportOptionsPage {
                id: optionsPage
                objectName: "exportOptionsPage"
                anchors.top: divider.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                visible: dialog.exportStatus === 0
                dialog: dialog
            }

            Item {
                id: progressPage
                objectName: "exportProgressPage"
                anchors.top: divider.bottom
                width: parent.width
                visible: dialog.exportStatus === 1

                Item {
                    id: progressLine
                    y: 50
                    width: 400
                    height: 20
                    anchors.horizontalCenter: parent.horizontalCenter
                    NaroText {
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Exporting...")
                        font.pixelSize: 14
                    }
                    NaroText {
                        objectName: "exportPercent"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: dialog.exportProgress + "%"
                        font.pixelSize: 14
                    }
                }
                Rectangle {
                    id: progressBar
                    anchors.top: progressLine.bottom
                    anchors.topMargin: 16
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 400
                    height: 6
                    radius: 3
                    color: NaroTheme.aideAltMediumColor
                    Rectangle {
                        objectName: "exportProgressFill"
                        width: 400 * dialog.exportProgress / 100
                        height: parent.height
                        radius: 3
                        color: "#3B76FF"
                    }
                }
                ExportDialogButton {
                    objectName: "exportCancelButton"
                    anchors.top: progressBar.bottom
                    anchors.topMargin: 58
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Cancel")
                    normalColor: NaroTheme.redAltColorLow
                    activeColor: "#FFEE3E38"
                    onClicked: dialog.cancelExport()
                }
            }

            Item {
                id: resultPage
                objectName: "exportResultPage"
                anchors.top: divider.bottom
                width: parent.width
                visible: dialog.exportStatus >= 2

                Image {
                    id: resultIcon
                    objectName: "exportResultIcon"
                    y: 37
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 48
                    height: 48
                    source: dialog.exportStatus === 3 ? "qrc:/images/icon-export-success.png"
                                                      : "qrc:/images/icon-export-fail.png"
                }
                NaroText {
                    id: resultText
                    objectName: "exportResultText"
                    anchors.top: resultIcon.bottom
                    anchors.topMargin: 16
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: dialog.exportStatus === 3 ? qsTr("Export successful")
                        : dialog.loadFailed ? qsTr("The project could not be read for export.")
                        : qsTr("Export failed")
                    font.pixelSize: 15
                    font.weight: Font.Medium
                    color: NaroTheme.textHighColor
                }
                ExportDialogButton {
                    objectName: dialog.exportStatus === 3 ? "exportOpenFolderButton" : "exportRetryButton"
                    anchors.top: resultText.bottom
                    anchors.topMargin: 37
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: dialog.exportStatus === 3 ? qsTr("Open folder") : qsTr("Retry")
                    onClicked: {
                        if (dialog.exportStatus === 3) {
                            InfoEdit.clickExportFile()
                            QmlHelper.locationFile(dialog.exportFilePath)
                            dialog.close()
                        } else if (dialog.loadFailed) {
                            dialog.openDialog()
                        } else {
                            InfoEdit.clickExportRetry()
                            dialog.doExport()
                        }
                    }
                }
            }
        }
    }
}
