import QtQuick
import QtTest
import VelRecorderUtilsUI

Item {
    id: mainWindow
    width: 1176
    height: 702

    property int pauseCalls: 0
    function pauseVideoForDialog() { ++pauseCalls }

    FakeExportController { id: fake }

    TestCase {
        id: test
        name: "ExportDialog"
        when: windowShown

        property var dialog: null
        property var stored: []

        function find(name) {
            const item = findChild(dialog.contentItem, name)
            verify(item, "no item " + name)
            return item
        }
        function click(name) {
            const item = find(name)
            verify(item.visible, name + " is hidden")
            mouseClick(item)
        }
        function open() {
            dialog.openDialog()
            tryCompare(dialog, "visible", true)
            tryCompare(find("exportPopup"), "opened", true)
        }
        function typeName(text) {
            find("exportNameField").text = text
        }
        function shoot(name) {
            for (const theme of [1, 0]) {
                NaroTheme.currentTheme = theme
                verify(testSupport.grab(dialog, name + (theme === 1 ? "_light" : "_dark")))
            }
            NaroTheme.currentTheme = 1
        }

        function initTestCase() {
            // Before any choice: what a first export shows.
            stored = [gNaroSettings.exportFormat, gNaroSettings.exportResolution,
                      gNaroSettings.exportFrameRate, gNaroSettings.exportQuality]
            const component = Qt.createComponent("qrc:/qml/Export/ExportDialog.qml")
            compare(component.status, Component.Ready, component.errorString())
            dialog = component.createObject(mainWindow, { controller: fake, width: mainWindow.width - 4,
                                                          height: mainWindow.height - 4 })
            verify(dialog)
        }
        function cleanupTestCase() {
            dialog.close()
        }
        function init() {
            fake.loadResult = true
            fake.exportFileSizeEstimate = 0
            open()
        }
        function cleanup() {
            dialog.close()
            tryCompare(dialog, "visible", false)
        }

        function test_a_opensOnTheDefaults() {
            compare(stored, [0, 0, 0, 1])
            compare(find("exportFormatBoxText").text, "MP4")
            compare(find("exportResolutionBoxText").text, "Original")
            compare(find("exportFrameRateBoxText").text, "60FPS")
            compare(find("exportQualityBoxText").text, "High")
            compare(fake.params, [0, 0, 0, 1])
            compare(find("exportNameField").text, "Fixture")
            compare(dialog.titleText, "Export")
            compare(find("exportPopup").width, 700)
            shoot("export_options")
        }

        function test_estimate_data() {
            return [
                { tag: "nothing", bytes: 0, text: "Estimated size: 0 B" },
                { tag: "one and a half KB", bytes: 1536, text: "Estimated size: 1.5 KB" },
                { tag: "one MB without decimal", bytes: 1048576, text: "Estimated size: 1 MB" },
                { tag: "rounded to one decimal", bytes: 1288490189, text: "Estimated size: 1.2 GB" },
            ]
        }
        function test_estimate(data) {
            fake.exportFileSizeEstimate = data.bytes
            fake.exportFileSizeEstimateChanged()
            compare(find("exportEstimate").text, data.text)
        }

        function test_choiceIsStoredAndShownNextTime() {
            click("exportQualityBoxField")
            const menu = find("exportQualityBoxMenu")
            tryCompare(menu, "opened", true)
            const row = findChild(menu.contentItem, "typeSelectRow2")
            verify(row)
            mouseClick(row)
            tryCompare(menu, "visible", false)
            compare(find("exportQualityBoxText").text, "Medium")
            compare(gNaroSettings.exportQuality, 2)
            compare(fake.params[3], 2)
            // On disk for the next editor process.
            tryVerify(() => testSupport.settingsFileText().indexOf("exportQuality=2") >= 0)
            dialog.close()
            open()
            compare(find("exportQualityBoxText").text, "Medium")
            gNaroSettings.exportQuality = 1
        }

        function test_outOfRangeStoredIndexesAreClamped() {
            dialog.close()
            gNaroSettings.exportQuality = 9
            gNaroSettings.exportResolution = -3
            gNaroSettings.exportFrameRate = 7
            open()
            compare(find("exportQualityBoxText").text, "Low")
            compare(find("exportResolutionBoxText").text, "Original")
            compare(find("exportFrameRateBoxText").text, "10FPS")
            compare(fake.params, [0, 0, 6, 3])
            gNaroSettings.exportQuality = 1
            gNaroSettings.exportResolution = 0
            gNaroSettings.exportFrameRate = 0
        }

        function test_nameRules_data() {
            return [
                { tag: "plain", name: "My video", usable: true, problem: false },
                { tag: "empty", name: "", usable: false, problem: false },
                { tag: "slash", name: "a/b", usable: false, problem: true },
                { tag: "dot", name: ".", usable: false, problem: true },
                { tag: "dot dot with blanks", name: " .. ", usable: false, problem: true },
                { tag: "blanks", name: "   ", usable: false, problem: true },
                { tag: "dots inside", name: "v1.2..final", usable: true, problem: false },
            ]
        }
        function test_nameRules(data) {
            typeName(data.name)
            compare(find("exportStartButton").usable, data.usable)
            compare(find("exportNameProblem").visible, data.problem)
            mouseClick(find("exportStartButton"))
            compare(dialog.exportStatus, data.usable ? 1 : 0)
        }

        function test_nameStopsAt255Characters() {
            const field = find("exportNameField")
            field.text = ""
            field.forceActiveFocus()
            for (let i = 0; i < 260; ++i)
                keyClick(Qt.Key_A)
            compare(field.text.length, 255)
        }

        function test_progressRoundsDownAndFillsTheBar() {
            mouseClick(find("exportStartButton"))
            compare(dialog.exportStatus, 1)
            compare(dialog.titleText, "Exporting video")
            compare(fake.outputFileName, "Fixture")
            compare(fake.outputPath, gNaroSettings.exportedDir)
            tryCompare(fake, "starts", 1)
            fake.updateProgress(99.7)
            compare(find("exportPercent").text, "99%")
            compare(find("exportProgressFill").width, 396)
            verify(!find("exportCloseButton").visible)
            compare(find("exportPopup").width, 500)
            shoot("export_progress")
            fake.updateProgress(100)
            compare(find("exportPercent").text, "100%")
            fake.starts = 0
        }

        function test_cancelIgnoresLateReportsButKeepsTheEstimate() {
            typeName("Kept name")
            mouseClick(find("exportStartButton"))
            click("exportCancelButton")
            compare(dialog.exportStatus, 0)
            compare(fake.cancels, 1)
            // Cancelled before the start delay ran out: nothing starts.
            wait(600)
            compare(fake.starts, 0)
            fake.updateProgress(40)
            fake.exportFinished("/tmp/late.mp4")
            fake.exportError("late")
            compare(dialog.exportStatus, 0)
            compare(dialog.exportFilePath, "")
            compare(find("exportNameField").text, "Kept name")
            fake.exportFileSizeEstimate = 2048
            dialog.chooseOption("quality", 3, "Low")
            compare(find("exportEstimate").text, "Estimated size: 2 KB")
            gNaroSettings.exportQuality = 1
            fake.cancels = 0
        }

        function test_retryStartsAgain() {
            mouseClick(find("exportStartButton"))
            tryCompare(fake, "starts", 1)
            const firstStart = dialog.exportStartTime
            fake.exportError("encoder failed")
            compare(dialog.exportStatus, 2)
            compare(dialog.titleText, "Export failed")
            compare(find("exportResultText").text, "Export failed")
            shoot("export_failed")
            wait(5)
            click("exportRetryButton")
            compare(dialog.exportStatus, 1)
            verify(dialog.exportStartTime > firstStart)
            tryCompare(fake, "starts", 2)
            fake.exportFinished(testSupport.projectFile)
            compare(dialog.exportStatus, 3)
            compare(dialog.exportFilePath, testSupport.projectFile)
            compare(find("exportResultText").text, "Export successful")
            verify(find("exportOpenFolderButton").visible)
            shoot("export_success")
            // The close glyph leaves without opening anything.
            click("exportCloseButton")
            tryCompare(dialog, "visible", false)
            verify(fake.closes > 0)
            fake.starts = 0
        }

        function test_failedLoadSaysSoAndRetriesTheLoad() {
            dialog.close()
            fake.loadResult = false
            const loads = fake.loads
            open()
            compare(dialog.exportStatus, 2)
            verify(dialog.loadFailed)
            compare(find("exportResultText").text, "The project could not be read for export.")
            shoot("export_load_failed")
            fake.loadResult = true
            click("exportRetryButton")
            compare(fake.loads, loads + 2)
            compare(dialog.exportStatus, 0)
            compare(find("exportNameField").text, "Fixture")
        }
    }
}
