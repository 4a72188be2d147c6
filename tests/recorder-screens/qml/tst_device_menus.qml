import QtQuick
import QtTest
import OrvaneEngine 1.0
import VelRecorderUtilsUI
import "qrc:/qml/Home"
import "HomeTest.js" as HomeTest

// On a sound server with "Studio Mic" listed first, "Headset Mic" as the system default and one
// output device "Desk Speakers".
Item {
    id: root

    Component {
        id: homeComponent
        RecordMainWindow {}
    }

    TestCase {
        name: "DeviceMenus"
        when: windowShown

        readonly property string micKey: "Orvane/SelectedMicrophoneId"
        readonly property string soundKey: "Orvane/SelectedAudioOutputDeviceId"
        property var home: null

        function init() {
            NaroTheme.currentTheme = 1
            testSupport.stopPlayer()
            testSupport.removeSetting(micKey)
            testSupport.removeSetting(soundKey)
            OrvaneEngine.audioSourceMode = OrvaneEngine.AudioSourceMode_Device
            OrvaneEngine.refreshAvailableAudioApps()
            OrvaneEngine.audioAppSourceListModel.deselectAll()
        }

        // A start of the program as far as the home window goes: the choices are restored.
        function start() {
            if (home)
                home.destroy()
            home = createTemporaryObject(homeComponent, null)
            verify(home)
            tryVerify(() => home.visible)
            tryVerify(() => testSupport.isExposed(home))
            HomeTest.activate(this, home)
        }

        function item(name) {
            const found = HomeTest.find(home, name)
            verify(found, "no item " + name)
            return found
        }

        function microphone(name) {
            const list = OrvaneEngine.microphoneListModel
            for (let row = 0; row < list.rowCount(); ++row) {
                if (list.deviceAt(row).name === name)
                    return list.deviceAt(row)
            }
            fail("no microphone " + name)
        }

        function openMenu(buttonName, menuName) {
            const menu = item(menuName)
            mouseClick(item(buttonName))
            tryVerify(() => menu.visible, 15000, "menu not shown")
            tryVerify(() => testSupport.isExposed(menu), 15000, "menu not exposed")
            waitUntilClickable(menu)
            return menu
        }

        // Buttons take clicks from the event-loop turn after they were made; a menu's rows are
        // made anew each time it opens.
        function waitUntilClickable(menu) {
            for (const name of ["microphoneRow", "outputDeviceRow", "appCheckBox", "cameraRow"]) {
                for (const row of HomeTest.findAll(menu, name)) {
                    if (row.__componentCompleted !== undefined)
                        tryVerify(() => row.__componentCompleted)
                }
            }
        }

        function shoot(windows, name) {
            mouseMove(item("homeHeader"), 400, 24)
            for (const theme of [1, 0]) {
                NaroTheme.currentTheme = theme
                for (const window of windows)
                    tryVerify(() => testSupport.isExposed(window))
                verify(testSupport.grab(windows, name + (theme === 1 ? "-light" : "-dark")))
            }
            NaroTheme.currentTheme = 1
        }

        function test_firstStartChoosesTheFirstMicrophone() {
            OrvaneEngine.microphoneEnabled = false
            start()
            const button = item("microphoneButton")
            // Row 0, not the system default.
            const first = OrvaneEngine.microphoneListModel.deviceAt(0)
            compare(first.name, "Studio Mic")
            tryCompare(button, "currentMicrophoneId", first.id)
            compare(button.currentMicrophoneName, "Studio Mic")
            compare(button.text, "Studio Mic")
            compare(button.iconFontText, "\ue60d")
            verify(OrvaneEngine.microphoneEnabled)
            compare(OrvaneEngine.microphoneListModel.selectedDeviceId, first.id)
            tryVerify(() => testSupport.storedSetting(micKey) === first.id)
        }

        function test_dontRecordMicrophone() {
            start()
            const button = item("microphoneButton")
            tryCompare(button, "currentMicrophoneName", "Studio Mic")
            const menu = openMenu("microphoneButton", "microphoneMenu")
            const rows = HomeTest.findAll(menu, "microphoneRow")
            compare(rows.map(row => row.text).sort(), ["Headset Mic", "Studio Mic"])
            verify(HomeTest.findText(menu, "microphoneRow", "Studio Mic").customChecked)
            verify(!HomeTest.findText(menu, "microphoneRow", "Headset Mic").customChecked)
            shoot([home, menu], "home-microphone-menu")

            mouseClick(HomeTest.find(menu, "noMicrophoneRow"))
            tryVerify(() => !menu.visible)
            verify(!OrvaneEngine.microphoneEnabled)
            compare(button.currentMicrophoneId, "")
            compare(button.text, "Microphone")
            compare(button.iconFontText, "\ue63f")
            tryVerify(() => testSupport.storedSetting(micKey) === "")

            // An empty saved id leads to the first microphone again at the next start.
            start()
            tryCompare(item("microphoneButton"), "currentMicrophoneName", "Studio Mic")
            verify(OrvaneEngine.microphoneEnabled)
            tryVerify(() => testSupport.storedSetting(micKey) === microphone("Studio Mic").id)
        }

        function test_choosingAMicrophoneIsKept() {
            start()
            const button = item("microphoneButton")
            tryCompare(button, "currentMicrophoneName", "Studio Mic")
            const menu = openMenu("microphoneButton", "microphoneMenu")
            mouseClick(HomeTest.findText(menu, "microphoneRow", "Headset Mic"))
            tryVerify(() => !menu.visible)
            // Ids, not the device objects: a rebuilt list deletes those.
            const headsetId = microphone("Headset Mic").id
            compare(button.currentMicrophoneId, headsetId)
            compare(button.text, "Headset Mic")
            compare(OrvaneEngine.microphoneListModel.selectedDeviceId, headsetId)
            tryVerify(() => testSupport.storedSetting(micKey) === headsetId)

            // Reopening the menu rebuilds the list, which selects the system default; the engine
            // still records the microphone the button names.
            // Reopened at once: the focus the window manager gives back to the home window when
            // the menu closed comes late, and does not close the new menu.
            OrvaneEngine.microphoneListModel.selectDeviceById(microphone("Studio Mic").id)
            const again = openMenu("microphoneButton", "microphoneMenu")
            tryVerify(() => QmlHelper.focusWindow === again || !again.visible, 15000)
            verify(again.visible, "the reopened menu closed before it had the focus")
            again.hide()
            compare(OrvaneEngine.microphoneListModel.selectedDeviceId, headsetId)

            start()
            tryCompare(item("microphoneButton"), "currentMicrophoneId", headsetId)
            verify(OrvaneEngine.microphoneEnabled)
        }

        function test_savedMicrophoneGone() {
            gNaroSettings.setValue(micKey, "unplugged_mic")
            start()
            tryCompare(item("microphoneButton"), "currentMicrophoneName", "Studio Mic")
            verify(OrvaneEngine.microphoneEnabled)
            tryVerify(() => testSupport.storedSetting(micKey) === microphone("Studio Mic").id)
        }

        function test_systemSoundAtStart_data() {
            return [
                {tag: "nothing saved: the default, not saved", saved: undefined, stored: null},
                {tag: "none saved: the default, saved", saved: "", stored: "desk_speakers"},
                {tag: "applications last time: the default in device mode", saved: "None", stored: "None"},
                {tag: "saved device gone: the default, not saved", saved: "unplugged", stored: "unplugged"}
            ]
        }
        function test_systemSoundAtStart(data) {
            if (data.saved !== undefined)
                gNaroSettings.setValue(soundKey, data.saved)
            OrvaneEngine.systemAudioEnabled = false
            start()
            const button = item("soundButton")
            tryCompare(button, "currentAudioOutputDeviceName", "Desk Speakers")
            verify(OrvaneEngine.systemAudioEnabled)
            compare(OrvaneEngine.audioSourceMode, OrvaneEngine.AudioSourceMode_Device)
            compare(button.iconFontText, "\ue60c")
            verify(button.enableButton)
            compare(OrvaneEngine.audioOutputDeviceListModel.selectedDeviceId, button.currentAudioOutputDeviceId)
            const stored = testSupport.storedSetting(soundKey)
            if (data.stored === null)
                compare(stored, undefined)
            else if (data.stored === "desk_speakers")
                tryVerify(() => testSupport.storedSetting(soundKey) === button.currentAudioOutputDeviceId)
            else
                compare(stored, data.stored)
        }

        function test_dontRecordSystemSound() {
            start()
            const button = item("soundButton")
            tryCompare(button, "currentAudioOutputDeviceName", "Desk Speakers")
            const menu = openMenu("soundButton", "soundMenu")
            verify(HomeTest.findText(menu, "outputDeviceRow", "Desk Speakers").customChecked)
            shoot([home, menu], "home-sound-menu")

            mouseClick(HomeTest.find(menu, "noSystemSoundRow"))
            tryVerify(() => !menu.visible)
            verify(!OrvaneEngine.systemAudioEnabled)
            compare(button.text, "System Sound")
            compare(button.iconFontText, "\ue640")
            tryVerify(() => testSupport.storedSetting(soundKey) === "")

            // The next start chooses the default device again and saves it.
            start()
            const again = item("soundButton")
            tryCompare(again, "currentAudioOutputDeviceName", "Desk Speakers")
            verify(OrvaneEngine.systemAudioEnabled)
            tryVerify(() => testSupport.storedSetting(soundKey) === again.currentAudioOutputDeviceId)
        }

        function test_tickingAnApplication() {
            verify(testSupport.startPlayer("Podcast Player"))
            tryVerify(() => {
                OrvaneEngine.refreshAvailableAudioApps()
                return OrvaneEngine.audioAppSourceListModel.rowCount() > 0
            }, 10000)
            start()
            const button = item("soundButton")
            tryCompare(button, "currentAudioOutputDeviceName", "Desk Speakers")
            const menu = openMenu("soundButton", "soundMenu")
            const appsRow = HomeTest.find(menu, "selectAppsRow")
            tryVerify(() => appsRow.visible)
            verify(!appsRow.customChecked)
            mouseClick(appsRow)
            const appMenu = HomeTest.find(menu, "appMenu")
            tryVerify(() => appMenu.opened)
            waitUntilClickable(appMenu)
            const boxes = HomeTest.findAll(appMenu, "appCheckBox")
            verify(boxes.length > 0)
            const box = boxes[0]
            verify(!box.checked)
            mouseClick(box)
            compare(button.text, "From app audio")
            compare(button.currentAudioOutputDeviceId, "None")
            compare(OrvaneEngine.audioSourceMode, OrvaneEngine.AudioSourceMode_App)
            verify(OrvaneEngine.systemAudioEnabled)
            compare(OrvaneEngine.audioAppSourceListModel.selectedSessionIds.length, 1)
            verify(box.checked)
            verify(appsRow.customChecked)
            // The menus stay open for more ticks.
            verify(menu.visible && appMenu.opened)
            tryVerify(() => testSupport.storedSetting(soundKey) === "None")
            tryVerify(() => testSupport.isExposed(menu), 15000, "menu not exposed")
            shoot([home, menu], "home-sound-apps-menu")

            // Unticking the last one keeps application mode with no application.
            mouseClick(box)
            verify(!box.checked)
            compare(OrvaneEngine.audioAppSourceListModel.selectedSessionIds.length, 0)
            compare(button.text, "From app audio")
            compare(OrvaneEngine.audioSourceMode, OrvaneEngine.AudioSourceMode_App)
            verify(OrvaneEngine.systemAudioEnabled)
            verify(!appsRow.customChecked)
            verify(!HomeTest.find(menu, "noSystemSoundRow").customChecked)

            // Ticked again, then a device: back to device mode, the ticks cleared.
            mouseClick(box)
            verify(box.checked)
            mouseClick(HomeTest.findText(menu, "outputDeviceRow", "Desk Speakers"))
            tryVerify(() => !menu.visible)
            verify(!appMenu.opened)
            compare(OrvaneEngine.audioSourceMode, OrvaneEngine.AudioSourceMode_Device)
            compare(OrvaneEngine.audioAppSourceListModel.selectedSessionIds.length, 0)
            compare(button.text, "Desk Speakers")
        }

        function test_applicationsLastTimeGiveDeviceModeAtStart() {
            gNaroSettings.setValue(soundKey, "None")
            OrvaneEngine.audioSourceMode = OrvaneEngine.AudioSourceMode_Device
            start()
            tryCompare(item("soundButton"), "currentAudioOutputDeviceName", "Desk Speakers")
            compare(OrvaneEngine.audioSourceMode, OrvaneEngine.AudioSourceMode_Device)
            compare(OrvaneEngine.audioAppSourceListModel.selectedSessionIds.length, 0)
        }
    }
}
