import QtQuick
import QtTest
import velrecorder_core 1.0
import "qrc:/qml/RightPanel"

// Pages that follow what the project has, on a project with system audio only.
Item {
    width: 760
    height: 700

    EditMetadata {
        id: globalEditMetadata
    }

    AudioSettingPanel {
        id: audioPage
        width: 273
    }

    Loader {
        id: panelLoader
        x: 300
        width: 360
        height: 700
        active: false
        sourceComponent: RightPanel {}
    }

    TestCase {
        name: "ProjectContents"
        when: windowShown

        function initTestCase() {
            verify(systemAudioOnlyEditor.isProjectOpen())
            globalEditMetadata.init(systemAudioOnlyEditor)
        }

        function test_onlySystemAudioRow() {
            compare(globalEditMetadata.microAudioValid, false)
            compare(globalEditMetadata.systemAudioValid, true)
            const micro = findChild(audioPage, "muteMicroSwitch")
            const system = findChild(audioPage, "muteSystemSwitch")
            compare(micro.visible, false)
            compare(system.visible, true)
            tryCompare(system, "y", 10)
        }

        // Without a camera layer the camera page cannot be reached from the strip.
        function test_withoutCameraTheCameraTabIsOff() {
            panelLoader.active = true
            const panel = panelLoader.item
            verify(panel)
            tryCompare(panel, "typeTabSelIndex", 0)
            const camera = findChild(panel, "settingTab2")
            compare(camera.enabled, false)
            mouseClick(camera, 20, 20)
            compare(panel.typeTabSelIndex, 0)
            const audio = findChild(panel, "settingTab4")
            compare(audio.enabled, true)
            mouseClick(audio, 20, 20)
            compare(panel.typeTabSelIndex, 4)
        }
    }
}
