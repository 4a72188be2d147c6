import QtQuick
import QtTest
import VelRecorderUtilsUI
import "Clicks.js" as Clicks

// The settings window on the program's settings object, starting from no settings file: what
// it shows, what each control writes and reports, and what it keeps between showings.
Item {
    id: root
    width: 400
    height: 300

    Component {
        id: settingsComponent
        SettingsWindow { naroSettings: gNaroSettings }
    }

    TestCase {
        id: test
        name: "SettingsWindow"
        when: windowShown

        property var window: null

        function init() {
            window = createTemporaryObject(settingsComponent, root)
            gOrvaneInfoEvent.clear()
        }

        function show() {
            window.showWindowCenter(null)
            window.requestActivate()
            Clicks.waitShown(test, window)
        }

        function selectTab(index) {
            Clicks.click(test, findChild(window.contentItem, "settingsTab" + index))
            compare(window.currentTab, index)
        }

        function combo(rowName) {
            return findChild(window.contentItem, rowName).comboBox
        }

        function choose(rowName, index) {
            const box = combo(rowName)
            Clicks.click(test, box)
            tryCompare(box.popup, "opened", true)
            const list = box.popup.contentItem
            tryVerify(() => list.itemAtIndex(index) !== null)
            list.positionViewAtIndex(index, ListView.Contain)
            Clicks.click(test, list.itemAtIndex(index))
            tryCompare(box.popup, "visible", false)
        }

        // First: the process starts without a settings file.
        function test_a_defaults_shown_and_nothing_written() {
            compare(testSupport.settingsFileText(), "")
            show()
            selectTab(1)
            const switches = ["autoZoomEffectsRow", "hideDesktopIconsRow", "hideTaskbarRow"]
                .map(name => findChild(window.contentItem, name).switchItem.isChecked)
            compare(switches, [true, false, false])
            compare(combo("recordingQualityRow").displayText, "High")
            compare(combo("recordingCountdownRow").displayText, "2S")
            selectTab(2)
            compare(["exportFormatRow", "exportResolutionRow", "exportFrameRateRow", "exportQualityRow"]
                        .map(name => combo(name).displayText), ["MP4", "Original", "60FPS", "High"])
            selectTab(0)
            compare(findChild(window.contentItem, "outputDirLabel").text, gNaroSettings.outputDir)
            verify(gNaroSettings.outputDir !== "")
            compare(findChild(window.contentItem, "exportedDirLabel").text, gNaroSettings.exportedDir)
            compare(findChild(window.contentItem, "aiModelDirLabel").text, gNaroSettings.aiModelDir)
            window.close()
            compare(testSupport.settingsFileText(), "")
            compare(gOrvaneInfoEvent.events().length, 0)
        }

        function test_choices_write_and_report_data() {
            return [
                {tag: "recording quality", tab: 1, row: "recordingQualityRow", property: "recordingQuality",
                 key: "Record/recordingQuality", index: 3, text: "Low",
                 events: [["info", "Setting", "Result_ChangeQuality", {"Quality": "Low"}],
                          ["infoEx", "", "Result_ChangeQuality_vrx", {"e_quality_vrx": "Low"}]]},
                {tag: "recording countdown", tab: 1, row: "recordingCountdownRow", property: "recordingCountdown",
                 key: "Record/recordingCountdown", index: 10, text: "10S",
                 events: [["info", "Setting", "Result_ChangeCountdown", {"Countdown": "10S"}],
                          ["infoEx", "", "Result_ChangeCountdown_vrx", {"e_countdown_vrx": "10S"}]]},
                {tag: "export format", tab: 2, row: "exportFormatRow", property: "exportFormat",
                 key: "Export/exportFormat", index: 0, text: "MP4", events: [], unchanged: true},
                {tag: "export resolution", tab: 2, row: "exportResolutionRow", property: "exportResolution",
                 key: "Export/exportResolution", index: 3, text: "1080P",
                 events: [["infoEx", "", "Result_ChangeResolution_vrx", {"e_resolution_vrx": "1080P"}]]},
                {tag: "export frame rate", tab: 2, row: "exportFrameRateRow", property: "exportFrameRate",
                 key: "Export/exportFrameRate", index: 2, text: "30FPS",
                 events: [["infoEx", "", "Result_ChangeFrame_vrx", {"e_frame_vrx": "30FPS"}]]},
                {tag: "export quality", tab: 2, row: "exportQualityRow", property: "exportQuality",
                 key: "Export/exportQuality", index: 0, text: "Best",
                 events: [["infoEx", "", "Result_ChangeQuality_vrx", {"e_quality_vrx": "Best"}]]},
            ]
        }

        function test_choices_write_and_report(data) {
            show()
            selectTab(data.tab)
            const before = gNaroSettings[data.property]
            choose(data.row, data.index)
            compare(gNaroSettings[data.property], data.index)
            compare(combo(data.row).displayText, data.text)
            compare(gOrvaneInfoEvent.events().map(e => [e.kind, e.window, e.activity, e.attributes]), data.events)
            if (!data.unchanged)
                tryVerify(() => testSupport.settingsFileText().includes(data.key.split("/")[1] + "=" + data.index))

            // The same entry again: nothing written, nothing reported.
            const file = testSupport.settingsFileText()
            gOrvaneInfoEvent.clear()
            choose(data.row, data.index)
            compare(testSupport.settingsFileText(), file)
            compare(gOrvaneInfoEvent.events().length, 0)

            // A new window shows the stored value.
            window.close()
            window.destroy()
            window = createTemporaryObject(settingsComponent, root)
            show()
            selectTab(data.tab)
            compare(combo(data.row).displayText, data.text)
        }

        function test_switches_write_without_events() {
            show()
            selectTab(1)
            const row = findChild(window.contentItem, "hideTaskbarRow")
            const was = gNaroSettings.hideTaskbar
            Clicks.click(test, row.switchItem)
            compare(gNaroSettings.hideTaskbar, !was)
            compare(row.switchItem.isChecked, !was)
            tryVerify(() => testSupport.settingsFileText().includes("hideTaskbar=" + !was))
            Clicks.click(test, row.switchItem)
            compare(gNaroSettings.hideTaskbar, was)
            compare(gOrvaneInfoEvent.events().length, 0)
        }

        function test_stored_values_out_of_range_show_the_nearest_choice() {
            testSupport.setSetting("Record/recordingQuality", 9)
            testSupport.setSetting("Record/recordingCountdown", -4)
            testSupport.setSetting("Export/exportFrameRate", 42)
            gNaroSettings.reloadFromFile()
            const file = testSupport.settingsFileText()
            show()
            selectTab(1)
            compare(combo("recordingQualityRow").displayText, "Low")
            compare(combo("recordingCountdownRow").displayText, "0S")
            selectTab(2)
            compare(combo("exportFrameRateRow").displayText, "10FPS")
            window.close()
            compare(testSupport.settingsFileText(), file)
            // Choosing the entry shown stores it.
            show()
            selectTab(1)
            choose("recordingQualityRow", 3)
            compare(gNaroSettings.recordingQuality, 3)
            testSupport.setSetting("Record/recordingCountdown", 2)
            testSupport.setSetting("Export/exportFrameRate", 0)
            gNaroSettings.reloadFromFile()
        }

        function test_folder_label_writes_and_follows_the_setting() {
            show()
            const label = findChild(window.contentItem, "exportedDirLabel")
            const chosen = testSupport.root() + "/chosen exports"
            label.takeChosenFolder(chosen)
            compare(gNaroSettings.exportedDir, chosen)
            compare(label.text, chosen)
            // Changed elsewhere (the export dialog): the label follows.
            const elsewhere = testSupport.root() + "/elsewhere"
            gNaroSettings.exportedDir = elsewhere
            compare(label.text, elsewhere)
            const file = testSupport.settingsFileText()
            label.takeChosenFolder(elsewhere)
            compare(testSupport.settingsFileText(), file)
        }

        function test_last_tab_kept_between_showings() {
            show()
            selectTab(2)
            window.close()
            verify(!window.visible)
            show()
            compare(window.currentTab, 2)
            tryCompare(findChild(window.contentItem, "tabIndicator"), "x",
                       findChild(window.contentItem, "settingsTab2").x)
            verify(findChild(window.contentItem, "exportSettingsPage").visible)
            verify(!findChild(window.contentItem, "generalSettingsPage").visible)
        }

        function test_screenshots() {
            for (const theme of [1, 0]) {
                NaroTheme.currentTheme = theme
                show()
                for (const tab of [0, 1, 2]) {
                    selectTab(tab)
                    tryCompare(findChild(window.contentItem, "tabIndicator"), "x",
                               findChild(window.contentItem, "settingsTab" + tab).x)
                    verify(testSupport.grab(window, "settings-" + ["general", "recording", "export"][tab]
                                                   + (theme === 1 ? "-light" : "-dark")))
                }
                window.close()
            }
            NaroTheme.currentTheme = 1
        }
    }
}
