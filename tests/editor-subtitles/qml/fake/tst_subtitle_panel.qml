import QtQuick
import QtTest
import VelRecorderUtilsUI 1.0
import OrvaneEditor 1.0
import "../support"

// The subtitle page against a scripted generator: which page each report leads to, the one
// failure event per run, cancelling, the settings of a start, the play-head highlight, editing
// a text, the style controls, re-generation and the export of the subtitle file.
Item {
    id: root
    width: 1160
    height: 760

    Component {
        id: hostComponent
        SubtitleHost {
            panelProperties: ({ languageMenuSources: [Qt.resolvedUrl("../support/SubtitleLangMenu.qml")] })
        }
    }

    TestCase {
        id: test
        name: "SubtitlePanel"
        when: windowShown

        property var host: null
        readonly property var generator: OrvaneEditor.subtitleGenerator()
        readonly property string srtText: "1\n00:00:01,000 --> 00:00:03,000\nFirst line\n\n"
            + "2\n00:00:02,500 --> 00:00:05,000\nSecond line overlapping\n\n"
            + "3\n00:00:08,000 --> 00:00:09,500\nThird line after a gap\n\n"

        function init() {
            generator.reset()
            editorFacade.clearSeeks()
            gOrvaneInfoEvent.clear()
            gNaroSettings.setValue("subtitleLang", "")
            gNaroSettings.setValue("subtitleModel", "")
            gNaroSettings.aiModelDir = fixture.folder + "/models"
        }

        function cleanup() {
            if (host) {
                host.destroy()
                host = null
            }
        }

        function makeHost() {
            host = hostComponent.createObject(root)
            tryVerify(() => host.panel !== null)
            waitForRendering(host)
            return host.panel
        }

        function writeSrt(name) {
            const path = fixture.folder + "/" + name
            verify(fixture.writeText(path, srtText))
            return path
        }

        function find(name) {
            const item = findChildIn(host, name)
            verify(item, name)
            return item
        }

        function findChildIn(item, name) {
            if (item.objectName === name)
                return item
            const kids = item.children || []
            for (let i = 0; i < kids.length; ++i) {
                const found = findChildIn(kids[i], name)
                if (found)
                    return found
            }
            return null
        }

        // Themed buttons take clicks from the event loop's pass after their creation on. As for
        // a user, the event loop runs between a click and the next one.
        function click(item) {
            tryVerify(() => item.visible && item.width > 0)
            wait(0)
            mouseClick(item)
            wait(0)
        }

        // The window records of the usage events whose "activity[:Result]" starts with `prefix`.
        function activities(prefix) {
            return gOrvaneInfoEvent.events().filter(e => e.kind === "info")
                .map(e => e.activity + (e.attributes.Result !== undefined ? ":" + e.attributes.Result : ""))
                .filter(text => text.startsWith(prefix))
        }

        // ---- pages ----

        function test_stateToPage_data() {
            return [
                { tag: "model present", steps: [["state", 2], ["state", 4], ["state", 5], ["progress", 0.426],
                                                 ["success"]],
                  page: 5, progress: 0, events: ["Result_DownloadModel:Success", "Result_CaptionGenerate:Success"] },
                { tag: "download then generate", steps: [["state", 2], ["state", 3], ["download", 50, 200]],
                  page: 1, progress: 25, events: [] },
                { tag: "download total unknown", steps: [["state", 2], ["state", 3], ["download", 50, 0]],
                  page: 1, progress: 0, events: [] },
                { tag: "transcribing", steps: [["state", 2], ["state", 3], ["state", 4], ["state", 5],
                                               ["progress", 0.999]],
                  page: 3, progress: 99, events: ["Result_DownloadModel:Success"] },
                { tag: "download fails", steps: [["state", 2], ["state", 3], ["state", 7], ["fail", "download"]],
                  page: 2, progress: 0, events: ["Result_DownloadModel:Failed"] },
                { tag: "audio missing", steps: [["fail", "麦克风音频不可用，无法生成字幕"]],
                  page: 2, progress: 0, events: ["Result_DownloadModel:Failed"] },
                { tag: "transcription fails", steps: [["state", 2], ["state", 4], ["state", 5], ["state", 7],
                                                      ["fail", "plug-in"]],
                  page: 4, progress: 0, events: ["Result_DownloadModel:Success", "Result_CaptionGenerate:Failed"] },
                { tag: "failure told twice", steps: [["state", 2], ["state", 4], ["state", 5], ["state", 7],
                                                     ["fail", "a"], ["fail", "b"], ["state", 7]],
                  page: 4, progress: 0, events: ["Result_DownloadModel:Success", "Result_CaptionGenerate:Failed"] },
            ]
        }

        function test_stateToPage(data) {
            const panel = makeHost()
            compare(panel.pageState, 0)
            click(find("subtitleGenerateButton"))
            compare(panel.pageState, 1)
            compare(generator.calls.requests.length, 1)
            const srt = writeSrt("generated.srt")
            for (const step of data.steps) {
                if (step[0] === "state") generator.reportState(step[1])
                else if (step[0] === "progress") generator.reportProgress(step[1])
                else if (step[0] === "download") generator.reportDownload(step[1], step[2])
                else if (step[0] === "fail") generator.reportFailure(step[1])
                else if (step[0] === "success") verify(generator.succeed(srt))
            }
            compare(panel.pageState, data.page)
            compare(panel.progressValue, data.progress)
            compare(activities("Result_"), data.events)
            if (data.page === 5) {
                compare(panel.subtitleFilePath, srt)
                compare(find("subtitleList").count, 3)
            }
        }

        function test_retryStartsAgain_data() {
            return [
                { tag: "download failure", steps: [2, 3, 7], page: 2, button: "subtitleRetryModelButton",
                  event: "Click_RetryModel" },
                { tag: "generation failure", steps: [2, 4, 5, 7], page: 4, button: "subtitleRetryGenerateButton",
                  event: "Click_RetryGenerate" },
            ]
        }

        function test_retryStartsAgain(data) {
            const panel = makeHost()
            click(find("subtitleGenerateButton"))
            data.steps.forEach(s => generator.reportState(s))
            compare(panel.pageState, data.page)
            click(find(data.button))
            compare(panel.pageState, 1)
            compare(generator.calls.requests.length, 2)
            compare(activities("Click_Retry"), [data.event])
            // The new run reports its own failure again.
            generator.reportFailure("again")
            compare(panel.pageState, 2)
            compare(activities("Result_DownloadModel:Failed").length + activities("Result_CaptionGenerate:Failed").length, 2)
        }

        function test_startStoresChoicesOnlyWhenStarting() {
            const panel = makeHost()
            compare(find("subtitleLanguageName").text, "Auto")
            compare(panel.modelIndex, 0)
            click(find("subtitleModelTab2"))
            const menu = findChildIn(host, "subtitleLanguageMenu").item
            verify(menu)
            click(find("subtitleLanguageField"))
            tryVerify(() => menu.opened)
            menu.choose(3)
            compare(find("subtitleLanguageName").text, "German")
            // Nothing is kept before a start.
            compare(gNaroSettings.value("subtitleModel"), "")
            compare(gNaroSettings.value("subtitleLang"), "")
            click(find("subtitleGenerateButton"))
            const request = generator.calls.requests[0]
            compare(request.language, "german")
            compare(request.model, 2)
            compare(request.source, 0)
            compare(request.modelStoragePath, fixture.folder + "/models")
            compare(gNaroSettings.value("subtitleLang"), "german")
            compare(Number(gNaroSettings.value("subtitleModel")), 2)
            compare(activities("Select").length, 2)

            // A new page takes the last start's choices.
            cleanup()
            const next = makeHost()
            compare(next.modelIndex, 2)
            compare(find("subtitleLanguageName").text, "German")
        }

        function test_firstStartUsesAutoAndBase() {
            makeHost()
            click(find("subtitleGenerateButton"))
            compare(generator.calls.requests[0].language, "auto")
            compare(generator.calls.requests[0].model, 0)
            compare(gNaroSettings.value("subtitleLang"), "auto")
            compare(Number(gNaroSettings.value("subtitleModel")), 0)
        }

        function test_noMicrophoneNoStart() {
            generator.canGenerateSubtitle = false
            const panel = makeHost()
            click(find("subtitleGenerateButton"))
            compare(panel.pageState, 0)
            compare(generator.calls.requests.length, 0)
            compare(gNaroSettings.value("subtitleLang"), "")
        }

        function test_cancel_data() {
            return [
                { tag: "download", steps: [2, 3], page: 1 },
                { tag: "transcription", steps: [2, 4, 5], page: 3 },
            ]
        }

        function test_cancel(data) {
            const panel = makeHost()
            click(find("subtitleGenerateButton"))
            data.steps.forEach(s => generator.reportState(s))
            generator.reportDownload(30, 100)
            compare(panel.pageState, data.page)
            click(find("subtitleCancelIcon"))
            compare(panel.pageState, 0)
            compare(panel.progressValue, 0)
            compare(generator.calls.cancels, 1)
            compare(activities("Click_CancelGenerate").length, 1)
            // What the cancelled run still reports changes nothing.
            generator.reportState(7)
            generator.reportFailure("cancelled")
            generator.reportProgress(0.5)
            compare(panel.pageState, 0)
            compare(panel.progressValue, 0)
            compare(activities("Result_"), data.page === 3 ? ["Result_DownloadModel:Success"] : [])
            // A later start begins afresh.
            click(find("subtitleGenerateButton"))
            compare(panel.pageState, 1)
            compare(generator.calls.requests.length, 2)
            generator.reportState(2)
            generator.reportState(4)
            compare(panel.pageState, 3)
        }

        // The generator takes no start until a cancelled transcription has stopped: a start
        // right after the cancel waits on page 1 and runs once the stop is reported, with no
        // failure shown or reported; cancelled while it waits, nothing starts.
        function test_startRightAfterCancellingTranscription_data() {
            return [
                { tag: "start waits", cancelWhileWaiting: false },
                { tag: "cancelled while waiting", cancelWhileWaiting: true },
            ]
        }

        function test_startRightAfterCancellingTranscription(data) {
            const panel = makeHost()
            click(find("subtitleGenerateButton"))
            ;[2, 4, 5].forEach(s => generator.reportState(s))
            click(find("subtitleCancelIcon"))
            click(find("subtitleGenerateButton"))
            compare(panel.pageState, 1)
            compare(generator.calls.requests.length, 1)
            compare(generator.calls.refusals, 0)
            if (data.cancelWhileWaiting) {
                click(find("subtitleCancelIcon"))
                compare(panel.pageState, 0)
                compare(generator.calls.cancels, 1, "the stop already asked for is not asked again")
            }
            // The plug-in reports the stopped task.
            generator.reportState(7)
            generator.reportFailure("cancelled")
            if (data.cancelWhileWaiting) {
                wait(0)
                compare(panel.pageState, 0)
                compare(generator.calls.requests.length, 1)
            } else {
                tryVerify(() => generator.calls.requests.length === 2)
                compare(panel.pageState, 1)
                generator.reportState(2)
                generator.reportState(4)
                compare(panel.pageState, 3)
            }
            compare(generator.calls.refusals, 0)
            compare(activities("Result_"), ["Result_DownloadModel:Success"].concat(
                        data.cancelWhileWaiting ? [] : ["Result_DownloadModel:Success"]))
        }

        function test_opensOnExistingSubtitles() {
            const srt = writeSrt("existing.srt")
            verify(generator.loadSubtitles(srt))
            const panel = makeHost()
            compare(panel.pageState, 5)
            compare(panel.subtitleFilePath, srt)
            const list = find("subtitleList")
            tryCompare(list, "count", 3)
            waitForRendering(list)
            const row = findChildIn(list, "subtitleRow0")
            verify(row)
            compare(findChildIn(row, "subtitleRowTime").text, "00:00:01 - 00:00:03")
            compare(findChildIn(row, "subtitleRowText").text, "First line")
        }

        // ---- the play head ----

        function test_playHeadHighlight_data() {
            return [
                { tag: "inside the first", moves: [1500], selected: 0 },
                { tag: "start bound", moves: [1000], selected: 0 },
                { tag: "end bound", moves: [9500], selected: 2 },
                { tag: "two rows hold it", moves: [2700], selected: 1 },
                { tag: "between rows keeps", moves: [8200, 6000], selected: 2 },
                { tag: "before all keeps the initial", moves: [200], selected: 0 },
            ]
        }

        function test_playHeadHighlight(data) {
            verify(generator.loadSubtitles(writeSrt("playhead.srt")))
            const panel = makeHost()
            for (const ms of data.moves)
                host.timeline.currentPosition = ms
            compare(panel.selectedIndex, data.selected)
            compare(editorFacade.seeks.length, 0)
        }

        // ---- editing ----

        function rowOf(index) {
            const row = findChildIn(find("subtitleList"), "subtitleRow" + index)
            verify(row, "row " + index)
            return row
        }

        function test_editEnds() {
            verify(generator.loadSubtitles(writeSrt("edit.srt")))
            const panel = makeHost()
            const list = find("subtitleList")
            tryCompare(list, "count", 3)
            waitForRendering(list)
            const model = generator.subtitleListModel
            const changes = []
            model.dataChanged.connect(function(from) { changes.push(from.row) })

            click(rowOf(1))
            compare(panel.editedIndex, 1)
            compare(panel.selectedIndex, 1)
            compare(editorFacade.seeks, [2500])
            compare(activities("Click_CaptionText").length, 1)
            compare(activities("Click_EditCaption").length, 1)
            const area = rowOf(1).textArea
            tryVerify(() => area.activeFocus)
            compare(area.cursorPosition, area.length)
            keyClick(Qt.Key_X)
            compare(area.text, "Second line overlappingx")

            // A press inside the text area keeps the edit.
            mouseClick(area, 5, 5)
            wait(0)
            compare(panel.editedIndex, 1)

            // A press on another row saves this one and edits that one.
            click(rowOf(0))
            compare(changes, [1])
            compare(model.data(model.index(1, 0), 259), "Second line overlappingx")
            compare(panel.editedIndex, 0)
            compare(panel.selectedIndex, 0)
            tryVerify(() => rowOf(0).textArea.activeFocus)

            // A press elsewhere ends the edit; an unchanged text is not written.
            wait(0)
            mouseClick(host, 2, 2)
            tryCompare(panel, "editedIndex", -1)
            compare(changes, [1])
            verify(!rowOf(0).textArea.activeFocus)
        }

        // The list makes rows again when they come back into view; the edited row's stored text
        // must survive that, whatever the edit that was under way.
        function test_editedRowScrolledAwayKeepsItsText() {
            let srt = ""
            for (let i = 0; i < 60; ++i) {
                const at = (s) => "00:" + String(Math.floor(s / 60)).padStart(2, "0") + ":"
                                   + String(s % 60).padStart(2, "0") + ",000"
                srt += (i + 1) + "\n" + at(i * 3) + " --> " + at(i * 3 + 2) + "\nLine number " + i + "\n\n"
            }
            const path = fixture.folder + "/many.srt"
            verify(fixture.writeText(path, srt))
            verify(generator.loadSubtitles(path))
            const panel = makeHost()
            const list = find("subtitleList")
            tryCompare(list, "count", 60)
            waitForRendering(list)
            const model = generator.subtitleListModel
            const changes = []
            model.dataChanged.connect(function(from) { changes.push(from.row) })

            // Not the first row: the list's current row is never made again.
            const edited = rowOf(2)
            click(edited)
            compare(panel.editedIndex, 2)
            tryVerify(() => edited.textArea && edited.textArea.activeFocus)
            keyClick(Qt.Key_X)

            list.positionViewAtEnd()
            tryVerify(() => list.itemAtIndex(2) === null)
            list.positionViewAtBeginning()
            tryVerify(() => list.itemAtIndex(2) !== null)
            waitForRendering(list)
            verify(list.itemAtIndex(2) !== edited, "the edited row was made again")

            click(list.itemAtIndex(3))
            compare(panel.editedIndex, 3)
            compare(model.data(model.index(2, 0), 259), "Line number 2")
            verify(changes.indexOf(2) < 0, "the edited row was written: " + changes)
        }

        // ---- style ----

        function test_styleGoesThroughTheRightPanel() {
            verify(generator.loadSubtitles(writeSrt("style.srt")))
            makeHost()
            const undoBefore = UndoManager.count

            click(find("subtitleShowSwitch"))
            compare(host.funcs.calls[0], ["setShowSubtitle", false])
            compare(host.globalEditMetadata.showSubtitle, false)
            compare(activities("Click_CaptionSwitch").length, 1)

            const slider = find("subtitleSizeSlider")
            const y = slider.height / 2
            mousePress(slider, slider.width * (24 - 14) / 34, y)
            mouseMove(slider, slider.width * 0.7, y)
            mouseMove(slider, slider.width * 0.9, y)
            mouseRelease(slider, slider.width * 0.9, y)
            const size = host.globalEditMetadata.subtitleFontSize
            verify(size > 24 && size <= 48, size)
            compare(find("subtitleSizeValue").text, String(size))
            // One undo step for the switch, one for the whole drag.
            compare(UndoManager.count, undoBefore + 2)
            const sizes = activities("Click_CaptionSize")
            verify(sizes.length >= 1)
            UndoManager.undo()
            compare(host.globalEditMetadata.subtitleFontSize, 24)
            tryCompare(slider, "value", 24)

            click(find("subtitleMoveUp"))
            click(find("subtitleMoveDown"))
            compare(generator.calls.moves, [true, false])
            compare(activities("Click_CaptionLocation").length, 2)
        }

        // ---- re-generation and export ----

        function test_regenerateAsksFirst() {
            const srt = writeSrt("regenerate.srt")
            verify(generator.loadSubtitles(srt))
            const panel = makeHost()
            click(find("subtitleRegenerateButton"))
            const dialog = panel.__regenerateDialog
            verify(dialog)
            tryVerify(() => dialog.visible)
            compare(dialog.width, host.width - 4)
            tryCompare(dialog.popup, "opacity", 1)
            waitForRendering(dialog.contentItem)
            fixture.saveShot(dialog, "subtitle_regenerate_dialog.png")
            click(findInPopup(dialog, "regenerateCancelButton"))
            tryVerify(() => !dialog.visible)
            compare(panel.pageState, 5)

            click(find("subtitleRegenerateButton"))
            compare(panel.__regenerateDialog, dialog)
            tryVerify(() => dialog.visible)
            click(findInPopup(dialog, "regenerateSureButton"))
            tryVerify(() => !dialog.visible)
            compare(panel.pageState, 0)
            // Nothing is deleted until a new generation replaces it.
            compare(fixture.readText(srt), srtText)
            compare(generator.subtitleListModel.count, 3)
        }

        function findInPopup(window, name) {
            return findChildIn(window.contentItem, name)
        }

        function test_export_data() {
            return [
                { tag: "new path", target: "copy.srt", existing: null },
                { tag: "over another file", target: "old.srt", existing: "old content" },
                { tag: "onto the file itself", target: "", existing: null },
            ]
        }

        function test_export(data) {
            const srt = writeSrt("out.srt")
            verify(generator.loadSubtitles(srt))
            const panel = makeHost()
            click(find("subtitleExportButton"))
            compare(activities("Click_ExportGenerate").length, 1)
            const dialog = panel.__exportDialog
            verify(dialog)
            compare(String(dialog.currentFile).split("/").pop(), "out.srt")
            compare(dialog.defaultSuffix, "srt")
            dialog.close()

            const folder = fixture.folder + "/export-" + data.tag.replace(/ /g, "-")
            verify(fixture.writeText(folder + "/keep.txt", "x"))
            if (data.existing !== null)
                verify(fixture.writeText(folder + "/" + data.target, data.existing))
            const target = data.target === "" ? srt : folder + "/" + data.target
            compare(panel.exportTo(target), "")
            compare(fixture.readText(target), srtText)
            compare(fixture.readText(srt), srtText)
            const expected = ["keep.txt"]
            if (data.target !== "")
                expected.push(data.target)
            compare(fixture.entries(folder).sort(), expected.sort())
        }

        // ---- pictures ----

        function shoot(theme, page) {
            NaroTheme.currentTheme = theme
            waitForRendering(host)
            const name = "subtitle_page" + page + (theme === 1 ? "_light" : "_dark") + ".png"
            verify(fixture.saveItem(host.rightPanel, fixture.shotPath(name)))
        }

        function test_zz_screenshots() {
            for (const theme of [1, 0]) {
                generator.reset()
                let panel = makeHost()
                shoot(theme, 0)
                click(find("subtitleGenerateButton"))
                generator.reportState(2)
                generator.reportState(3)
                generator.reportDownload(42, 100)
                shoot(theme, 1)
                generator.reportState(7)
                shoot(theme, 2)
                click(find("subtitleRetryModelButton"))
                generator.reportState(4)
                generator.reportState(5)
                generator.reportProgress(0.63)
                shoot(theme, 3)
                generator.reportState(7)
                shoot(theme, 4)
                verify(generator.succeed(writeSrt("shots.srt")))
                host.timeline.currentPosition = 2700
                waitForRendering(host)
                click(rowOf(2))
                shoot(theme, 5)
                cleanup()
            }
            NaroTheme.currentTheme = 1
        }
    }
}
