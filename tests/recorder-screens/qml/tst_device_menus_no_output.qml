import QtQuick
import QtTest
import OrvaneEngine 1.0
import VelRecorderUtilsUI
import "qrc:/qml/Home"
import "HomeTest.js" as HomeTest

// On a sound server with a microphone and no output device at all.
Item {
    id: root

    Component {
        id: homeComponent
        RecordMainWindow {}
    }

    TestCase {
        name: "DeviceMenusWithoutOutput"
        when: windowShown

        function test_soundButtonIgnoresClicks_data() {
            return [
                {tag: "nothing saved", saved: undefined},
                {tag: "no system sound saved", saved: ""},
                {tag: "a device saved", saved: "desk_speakers"}
            ]
        }
        function test_soundButtonIgnoresClicks(data) {
            if (data.saved !== undefined)
                gNaroSettings.setValue("Orvane/SelectedAudioOutputDeviceId", data.saved)
            else
                testSupport.removeSetting("Orvane/SelectedAudioOutputDeviceId")
            const home = createTemporaryObject(homeComponent, null)
            tryVerify(() => home.visible)
            tryVerify(() => testSupport.isExposed(home))
            const button = HomeTest.find(home, "soundButton")
            const menu = HomeTest.find(home, "soundMenu")
            compare(OrvaneEngine.audioOutputDeviceListModel.rowCount(), 0)
            // The saved device's rule runs a turn later.
            tryVerify(() => !OrvaneEngine.systemAudioEnabled)
            verify(!button.enableButton)
            compare(button.text, "System Sound")
            compare(button.iconFontText, "\ue640")

            mouseClick(button)
            verify(!menu.visible)

            // The microphone is there all the same.
            tryCompare(HomeTest.find(home, "microphoneButton"), "currentMicrophoneName", "Studio Mic")
        }
    }
}
