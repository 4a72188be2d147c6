import QtCore
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import VelRecorderUtilsUI 1.0
// The editor's singletons come first: the core module also names a type OrvaneEditor.
import OrvaneEditor 1.0
import velrecorder_core 1.0
import "../InfoEvent/InfoEdit.js" as InfoEdit
import "SubtitlePageState.js" as PageState

// The right panel's subtitle page: generation with language and model choice, progress,
// cancel and retry, then the subtitles themselves with their style, list, editing and export.
// The project's subtitle generator does the work; this page keeps only what it shows.
Item {
    id: subtitlePanel
    objectName: "subtitleSettingPanel"

    property int settingPanelHeight: 600

    property int pageState: PageState.Ready
    property int progressValue: 0
    property int modelIndex: 0
    property int selectedIndex: 0
    property int editedIndex: -1
    property string subtitleFilePath: ""
    property var subtitleModel: null

    // Where the shared language menu may live; the first one present is used.
    property var languageMenuSources: ["qrc:/qml/Popup/SubtitleLangMenu.qml",
                                       "qrc:/qml/Export/SubtitleLangMenu.qml",
                                       "qrc:/qml/Preview/SubtitleLangMenu.qml"]
    readonly property var generator: OrvaneEditor.subtitleGenerator()
    property string languageName: "Auto"

    // Each start is one run; reports of an earlier run (a cancelled one) are ignored, and a run
    // reports its failure once, however many callbacks tell of it.
    property int __run: 0
    property bool __failureReported: false
    // The run on show ({ended}), a cancelled transcription still ending, and a start waiting
    // for it: the generator takes one run at a time, and a cancelled transcription stays its
    // run until the plug-in reports the stop.
    property var __current: null
    property var __ending: null
    property bool __startWaiting: false
    property var __regenerateDialog: null
    property var __exportDialog: null

    readonly property var modelNames: ["Base", "Small", "Medium"]

    width: 300
    implicitHeight: pageState === PageState.Subtitles ? editPage.implicitHeight : generatePage.implicitHeight
    height: implicitHeight

    onPageStateChanged: progressValue = 0

    function log() {
        console.log.apply(console, ["[SubtitleSettingPanel]"].concat(Array.prototype.slice.call(arguments)))
    }

    // ---- generation ----

    function startGeneration() {
        if (!generator || !generator.canGenerateSubtitle)
            return
        __failureReported = false
        pageState = PageState.Preparing
        if (__ending) {
            log("waiting for the cancelled generation to end")
            __startWaiting = true
            return
        }
        const languageKey = langMenuLoader.item ? langMenuLoader.item.getNewLangKey() : "auto"
        const run = ++__run
        const record = { ended: false }
        __current = record
        const ended = function() { subtitlePanel.runEnded(record) }
        log("doGenerate Params:", languageKey, modelIndex)
        if (typeof gNaroSettings !== "undefined" && gNaroSettings) {
            gNaroSettings.setValue("subtitleLang", languageKey)
            gNaroSettings.setValue("subtitleModel", modelIndex)
            generator.modelStoragePath = gNaroSettings.aiModelDir
        }
        generator.doGenerate(languageKey, modelIndex, 0,
            function(fraction) { if (run === __run) onTranscribeProgress(fraction) },
            function(path) { ended(); if (run === __run) onGenerateSuccess(path) },
            function(message) { ended(); if (run === __run) onGenerateFailure(message) },
            function(received, total) { if (run === __run) onDownloadProgress(received, total) },
            function(state) {
                if (state === 6 || state === 7)
                    ended()
                if (run === __run)
                    onGeneratorState(state)
            })
    }

    function runEnded(record) {
        record.ended = true
        if (record !== __ending)
            return
        __ending = null
        if (__startWaiting) {
            __startWaiting = false
            // After the generator has finished reporting the run that ended.
            Qt.callLater(startGeneration)
        }
    }

    function onGeneratorState(state) {
        log("generate subtitle state:", state)
        const next = PageState.pageAfterState(pageState, state)
        if (pageState === PageState.Preparing && next === PageState.Generating)
            InfoEdit.resultDownloadModel("Success")
        if (state === 7)
            reportFailure(next)
        pageState = next
    }

    function onDownloadProgress(received, total) {
        log("generate subtitle download progress:", received, total)
        progressValue = PageState.downloadPercent(received, total)
    }

    function onTranscribeProgress(fraction) {
        log("generate subtitle generate progress:", fraction)
        progressValue = PageState.transcribePercent(fraction)
    }

    function onGenerateSuccess(path) {
        log("generate subtitle success:", path)
        subtitleModel = generator.subtitleListModel
        subtitleFilePath = path
        pageState = PageState.Subtitles
        InfoEdit.resultCaptionGenerate("Success")
    }

    function onGenerateFailure(message) {
        log("generate subtitle fail:", message)
        const next = PageState.failedPage(pageState)
        reportFailure(next)
        pageState = next
    }

    function reportFailure(page) {
        if (__failureReported)
            return
        if (page === PageState.DownloadFailed)
            InfoEdit.resultDownloadModel("Failed")
        else if (page === PageState.GenerateFailed)
            InfoEdit.resultCaptionGenerate("Failed")
        else
            return
        __failureReported = true
    }

    // Both phases can be stopped; what the cancelled run reports afterwards is ignored.
    function cancelGeneration() {
        InfoEdit.clickCancelGenerate()
        ++__run
        const transcribing = pageState === PageState.Generating
        pageState = PageState.Ready
        if (__startWaiting) {
            // Only the waiting start is dropped; the earlier cancel is already under way.
            __startWaiting = false
            return
        }
        if (generator)
            generator.cancelSubtitleGeneration()
        // A cancelled download ends at once; a transcription when the plug-in has stopped.
        if (transcribing && __current && !__current.ended)
            __ending = __current
    }

    // ---- the list and the play head ----

    function rowTime(row, role) {
        return subtitleModel.data(subtitleModel.index(row, 0), role)
    }

    function followPosition(positionMs) {
        if (!subtitleModel)
            return
        const row = PageState.rowAtPosition(subtitleModel.rowCount(), positionMs,
            function(r) { return rowTime(r, SubtitleListModel.StartTimeMs) },
            function(r) { return rowTime(r, SubtitleListModel.EndTimeMs) })
        if (row >= 0)
            selectedIndex = row
    }

    Connections {
        target: typeof timelinePanel !== "undefined" ? timelinePanel : null
        ignoreUnknownSignals: true
        function onCurrentPositionChanged() { subtitlePanel.followPosition(timelinePanel.currentPosition) }
    }

    // Secondary windows open over a paused preview.
    function pauseForDialog() {
        if (typeof mainWindow !== "undefined" && mainWindow && typeof mainWindow.pauseVideoForDialog === "function")
            mainWindow.pauseVideoForDialog()
    }

    // ---- export ----

    function exportSrt() {
        InfoEdit.clickExportGenerate()
        pauseForDialog()
        if (!__exportDialog)
            __exportDialog = exportDialogComponent.createObject(subtitlePanel)
        const folder = StandardPaths.writableLocation(StandardPaths.DocumentsLocation)
        __exportDialog.currentFile = String(folder) + "/" + QmlHelper.getBaseName(subtitleFilePath) + ".srt"
        __exportDialog.showDialog(folder)
    }

    function exportTo(path) {
        log("save srt path:", path)
        const result = QmlHelper.copyFile(subtitleFilePath, path)
        log("export srt result:", result)
        return result
    }

    Component {
        id: exportDialogComponent
        SelectFileDialog {
            objectName: "subtitleExportDialog"
            isSelectMultiple: false
            fileMode: FileDialog.SaveFile
            defaultSuffix: "srt"
            nameFilters: ["(*.srt)"]
            onSelectFilesPath: paths => {
                if (paths.length > 0)
                    subtitlePanel.exportTo(paths[0])
            }
        }
    }

    // ---- re-generation ----

    function openRegenerateDialog() {
        pauseForDialog()
        if (!__regenerateDialog) {
            const component = Qt.createComponent("RegenerateDialog.qml")
            __regenerateDialog = component.createObject(subtitlePanel, {
                width: Qt.binding(() => (typeof mainWindow !== "undefined" ? mainWindow.width : 800) - 4),
                height: Qt.binding(() => (typeof mainWindow !== "undefined" ? mainWindow.height : 600) - 4)
            })
            if (!__regenerateDialog) {
                log("RegenerateDialog:", component.errorString())
                return
            }
            __regenerateDialog.sureRegenerate.connect(function() { subtitlePanel.pageState = PageState.Ready })
        }
        __regenerateDialog.openDialog()
    }

    // ---- pages 0 to 4 ----

    Column {
        id: generatePage
        objectName: "subtitleGeneratePage"
        width: parent.width
        visible: subtitlePanel.pageState !== PageState.Subtitles
        spacing: 0

        NaroText {
            width: parent.width
            height: 20
            text: qsTr("Language")
            color: NaroTheme.textColor
            font.pixelSize: NaroTheme.fontSizeTiny
        }
        Item { width: 1; height: 8 }

        MRectangle {
            id: languageField
            objectName: "subtitleLanguageField"
            width: parent.width
            height: 32
            radius: 8
            enableMouse: true
            normalBgColor: NaroTheme.currentTheme === 1 ? "#0F000000" : "#0FA1BBFF"
            hoverBgColor: NaroTheme.currentTheme === 1 ? "#1A000000" : "#1AA1BBFF"
            onClicked: {
                InfoEdit.clickLanguage()
                const menu = langMenuLoader.item
                if (!menu || menu.visible)
                    return
                menu.width = languageField.width
                menu.y = languageField.height + 2
                menu.open()
            }

            NaroText {
                objectName: "subtitleLanguageName"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.right: arrow.left
                anchors.verticalCenter: parent.verticalCenter
                text: subtitlePanel.languageName
                color: NaroTheme.textColor
                font.pixelSize: NaroTheme.fontSizeTiny
                elide: Text.ElideRight
            }
            Image {
                id: arrow
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                source: "qrc:/images/icon-arrow-16.png"
            }

            Loader {
                id: langMenuLoader
                objectName: "subtitleLanguageMenu"
                source: subtitlePanel.firstPresent(subtitlePanel.languageMenuSources)
                onLoaded: {
                    subtitlePanel.restoreLanguage()
                    item.itemClicked.connect(function() {
                        subtitlePanel.languageName = item.getNewLangName()
                        InfoEdit.selectLanguage(item.getNewLangKey())
                    })
                }
            }
        }

        Item { width: 1; height: 16 }
        NaroText {
            width: parent.width
            height: 20
            text: qsTr("Model")
            color: NaroTheme.textColor
            font.pixelSize: NaroTheme.fontSizeTiny
        }
        Item { width: 1; height: 8 }

        Flickable {
            width: parent.width
            height: 32
            contentWidth: modelRow.width
            flickableDirection: Flickable.HorizontalFlick
            interactive: contentWidth > width
            clip: true

            Row {
                id: modelRow
                spacing: 10
                Repeater {
                    model: subtitlePanel.modelNames
                    MRectangle {
                        required property int index
                        required property string modelData
                        readonly property bool selected: subtitlePanel.modelIndex === index
                        objectName: "subtitleModelTab" + index
                        width: Math.max(84, tabText.implicitWidth + 20)
                        height: 32
                        radius: 8
                        enableMouse: true
                        normalBgColor: selected ? "#FF1B2A48" : (NaroTheme.currentTheme === 1 ? "#0F000000" : "#0FA1BBFF")
                        hoverBgColor: selected ? "#FF1B2A48" : (NaroTheme.currentTheme === 1 ? "#1A000000" : "#1AA1BBFF")
                        normalBorderColor: selected ? "#ff3466da" : ""
                        onClicked: {
                            subtitlePanel.modelIndex = index
                            InfoEdit.selectModel(modelData)
                        }
                        NaroText {
                            id: tabText
                            anchors.centerIn: parent
                            text: qsTr(parent.modelData)
                            color: parent.selected ? "white" : NaroTheme.textColor
                            font.pixelSize: NaroTheme.fontSizeTiny
                        }
                    }
                }
            }
        }

        SubtitleProgressBlock {
            id: progressBlock
            width: parent.width
            pageState: subtitlePanel.pageState
            progressValue: subtitlePanel.progressValue
            settingPanelHeight: subtitlePanel.settingPanelHeight
            onGenerateClicked: {
                InfoEdit.clickGenerate()
                subtitlePanel.startGeneration()
            }
            onRetryModelClicked: {
                InfoEdit.clickRetryModel()
                subtitlePanel.startGeneration()
            }
            onRetryGenerateClicked: {
                InfoEdit.clickRetryGenerate()
                subtitlePanel.startGeneration()
            }
            onCancelClicked: subtitlePanel.cancelGeneration()
        }
    }

    // ---- page 5 ----

    SubtitleEditPage {
        id: editPage
        width: parent.width
        visible: subtitlePanel.pageState === PageState.Subtitles
        panel: subtitlePanel
        settingPanelHeight: subtitlePanel.settingPanelHeight
        onRegenerateClicked: subtitlePanel.openRegenerateDialog()
        onExportClicked: subtitlePanel.exportSrt()
    }

    // The first of `urls` that the program carries, or "".
    function firstPresent(urls) {
        for (let i = 0; i < urls.length; ++i) {
            const url = String(urls[i])
            const path = url.startsWith("qrc:") ? url.substring(3) : url.replace(/^file:\/\//, "")
            if (QmlHelper.getFileSize(path) > 0)
                return url
        }
        return ""
    }

    function restoreLanguage() {
        const menu = langMenuLoader.item
        if (!menu)
            return
        if (typeof gNaroSettings !== "undefined" && gNaroSettings) {
            const key = gNaroSettings.value("subtitleLang")
            if (key !== undefined && key !== null)
                menu.setSelKey(String(key))
        }
        languageName = menu.getNewLangName()
    }

    Component.onCompleted: {
        if (typeof gNaroSettings !== "undefined" && gNaroSettings) {
            const model = gNaroSettings.value("subtitleModel")
            const index = (model === undefined || model === null || model === "") ? 0 : parseInt(model)
            modelIndex = (index >= 0 && index <= 2) ? index : 0
        }
        if (generator && generator.hasSubtitle) {
            pageState = PageState.Subtitles
            subtitleFilePath = generator.subtitleFilePath
            subtitleModel = generator.subtitleListModel
        }
    }
}
