import QtQuick
import QtTest
import OrvaneEngine 1.0
import VelRecorderUtilsUI
import "qrc:/qml/Home"
import "HomeTest.js" as HomeTest

// With one scripted camera, "Acme Desk Cam", that delivers colour bars. The last test leaves it
// chosen for the next start (tst_camera_choice_next_start.qml, run right after in the same home).
Item {
    id: root

    Component {
        id: homeComponent
        RecordMainWindow {}
    }

    TestCase {
        id: testCase
        name: "CameraChoice"
        when: windowShown

        readonly property string idKey: "Orvane/SelectedWebcamDeviceId"
        readonly property string nameKey: "Orvane/SelectedWebcamDeviceName"
        property var home: null
        property var button: null
        property string cameraId: ""
        // The windows that took the focus since the test began, in order.
        property var focusHistory: []

        Connections {
            target: QmlHelper
            function onFocusWindowChanged() {
                if (QmlHelper.focusWindow)
                    testCase.focusHistory.push(QmlHelper.focusWindow)
            }
        }

        function init() {
            focusHistory = []
            NaroTheme.currentTheme = 1
            testSupport.setCameraFailure("")
            testSupport.removeSetting(idKey)
            testSupport.removeSetting(nameKey)
            OrvaneEngine.removeAllCameraLayer()
            OrvaneEngine.refreshAvailableCameras()
            compare(OrvaneEngine.cameraListModel.rowCount(), 1)
            cameraId = OrvaneEngine.cameraListModel.deviceAt(0).deviceId
            home = createTemporaryObject(homeComponent, null)
            tryVerify(() => home.visible)
            tryVerify(() => testSupport.isExposed(home))
            HomeTest.activate(this, home)
            button = HomeTest.find(home, "cameraButton")
            verify(button)
        }

        function cleanup() {
            if (button)
                button.closePreview()
        }

        function choose(text) {
            const menu = HomeTest.find(button, "cameraMenu")
            // The preview asks for the focus when it is shown, and on a busy desktop the window
            // manager hands it over late: arriving after the menu opened, it would close the menu.
            // The user's click on the button comes once it has, and gives the focus back to home.
            if (button.cameraPreviewWindow) {
                const preview = button.cameraPreviewWindow
                tryVerify(() => testSupport.isExposed(preview))
                tryVerify(() => focusHistory.indexOf(preview) >= 0, 15000, "the preview never took the focus")
                HomeTest.activate(this, home)
            }
            const focusBefore = focusHistory.length
            mouseClick(button)
            tryVerify(() => menu.visible, 15000, "menu not shown")
            verify(HomeTest.waitUntil(this, () => testSupport.isExposed(menu), 15000),
                   "menu not exposed: " + testSupport.describeWindow(menu) + "; the focus went to: "
                   + focusHistory.slice(focusBefore).map(w => w.objectName || w.title).join(", "))
            const row = text === "" ? HomeTest.find(menu, "noCameraRow") : HomeTest.findText(menu, "cameraRow", text)
            verify(row, "no row " + text)
            // The rows are made anew each time the menu opens; they take clicks a turn later.
            tryVerify(() => row.__componentCompleted)
            mouseClick(row)
            tryVerify(() => !menu.visible)
        }

        // The picture shows: near the left edge lies one of the camera's colour bars, each of
        // them full in at least one channel, where the empty preview is near black.
        function previewShowsTheCamera(preview) {
            const inner = preview.width - 24
            const colour = testSupport.pixel(preview, 12 + Math.round(inner * 0.05), Math.round(preview.height / 2))
            return Math.max(colour.r, colour.g, colour.b) > 0.8
        }

        function test_choosingTheCameraAddsTheLayerAndThePreview() {
            const menu = HomeTest.find(button, "cameraMenu")
            mouseClick(button)
            tryVerify(() => menu.visible, 15000, "menu not shown")
            tryVerify(() => testSupport.isExposed(menu), 15000, "menu not exposed")
            verify(HomeTest.find(menu, "noCameraRow").customChecked)
            for (const theme of [1, 0]) {
                NaroTheme.currentTheme = theme
                tryVerify(() => testSupport.isExposed(menu), 15000, "menu not exposed")
                verify(testSupport.grab([home, menu], theme === 1 ? "home-camera-menu-light" : "home-camera-menu-dark"))
            }
            NaroTheme.currentTheme = 1
            menu.hide()

            choose("Acme Desk Cam")
            compare(button.currentWebcamDeviceId, cameraId)
            compare(home.currentWebcamDeviceId, cameraId)
            compare(button.text, "Acme Desk Cam")
            compare(button.iconFontText, "\ue60b")
            compare(testSupport.cameraLayerCount(), 1)
            const preview = button.cameraPreviewWindow
            verify(preview)
            tryVerify(() => preview.visible)

            // A square of a fifth of the usable area's smaller side in its bottom-right corner.
            const area = QmlHelper.getWindowScreenAvailableGeometry(preview)
            const side = 0.2 * Math.min(area.width, area.height)
            fuzzyCompare(preview.width, side, 1)
            fuzzyCompare(preview.height, side, 1)
            fuzzyCompare(preview.x, area.x + area.width - side, 1)
            fuzzyCompare(preview.y, area.y + area.height - side, 1)
            verify(preview.flags & Qt.WindowStaysOnTopHint)
            verify(preview.transientParent === null)

            tryVerify(() => previewShowsTheCamera(preview), 10000)
            tryVerify(() => testSupport.storedSetting(idKey) === cameraId)
            compare(testSupport.storedSetting(nameKey), "Acme Desk Cam")

            mouseMove(HomeTest.find(home, "homeHeader"), 400, 24)
            for (const theme of [1, 0]) {
                NaroTheme.currentTheme = theme
                tryVerify(() => testSupport.isExposed(home))
                verify(testSupport.grab([home, preview], theme === 1 ? "camera-preview-light" : "camera-preview-dark"))
            }
        }

        function test_choosingTheSameCameraRestartsNothing() {
            choose("Acme Desk Cam")
            const preview = button.cameraPreviewWindow
            tryVerify(() => previewShowsTheCamera(preview), 10000)
            const opens = testSupport.cameraOpens()
            choose("Acme Desk Cam")
            compare(testSupport.cameraOpens(), opens)
            compare(testSupport.cameraLayerCount(), 1)
            verify(button.cameraPreviewWindow === preview)
        }

        function test_noCamera() {
            // Nothing chosen: choosing none changes nothing, not even the settings.
            choose("")
            compare(button.currentWebcamDeviceId, "")
            compare(testSupport.storedSetting(idKey), undefined)

            choose("Acme Desk Cam")
            verify(button.cameraPreviewWindow)
            choose("")
            compare(testSupport.cameraLayerCount(), 0)
            verify(button.cameraPreviewWindow === null)
            compare(button.text, "Camera")
            compare(button.iconFontText, "\ue63e")
            tryVerify(() => testSupport.storedSetting(idKey) === "")
        }

        function test_failure_data() {
            return [
                {tag: "the camera does not start", how: "start"},
                {tag: "another program holds it", how: "read"}
            ]
        }
        function test_failure(data) {
            testSupport.setCameraFailure(data.how)
            choose("Acme Desk Cam")
            tryVerify(() => testSupport.visibleWindowsNamed("cameraAccessBlockedDialog") === 1, 10000)
            compare(testSupport.visibleWindowsNamed("cameraAccessBlockedDialog"), 1)
            verify(button.cameraPreviewWindow === null)
            compare(button.currentWebcamDeviceId, "")
            compare(button.text, "Camera")
            compare(button.iconFontText, "\ue63e")
            compare(testSupport.cameraLayerCount(), 0)
            tryVerify(() => testSupport.storedSetting(idKey) === "")

            const dialog = testSupport.visibleWindowNamed("cameraAccessBlockedDialog")
            verify(dialog)
            tryVerify(() => testSupport.isExposed(dialog))
            // Here the access is the device file's; no link to a settings page that does not exist.
            const instructions = HomeTest.find(dialog, "blockedDialogInstructions")
            verify(instructions.text.indexOf("/dev/video") >= 0, instructions.text)
            verify(instructions.text.indexOf("<a ") < 0, instructions.text)
            if (data.how === "start") {
                for (const theme of [1, 0]) {
                    NaroTheme.currentTheme = theme
                    tryVerify(() => testSupport.isExposed(dialog))
                    verify(testSupport.grab([dialog], theme === 1 ? "camera-blocked-light" : "camera-blocked-dark"))
                }
            }
            const ok = HomeTest.find(dialog, "blockedDialogOk")
            tryVerify(() => ok.__componentCompleted)
            mouseClick(ok)
            tryVerify(() => testSupport.visibleWindowsNamed("cameraAccessBlockedDialog") === 0)
        }

        function test_savedCameraGoneStaysOff() {
            gNaroSettings.setValue(idKey, "/dev/v4l/by-id/unplugged")
            const again = createTemporaryObject(homeComponent, null)
            tryVerify(() => again.visible)
            const other = HomeTest.find(again, "cameraButton")
            // The saved id is looked for a turn later; it is not found and nothing changes.
            wait(0)
            compare(other.currentWebcamDeviceId, "")
            compare(testSupport.cameraLayerCount(), 0)
            compare(testSupport.storedSetting(idKey), "/dev/v4l/by-id/unplugged")
            again.destroy()
        }

        // Last: the choice stays for the next start.
        function test_zChoiceKeptForTheNextStart() {
            choose("Acme Desk Cam")
            tryVerify(() => testSupport.storedSetting(idKey) === cameraId)
            tryVerify(() => testSupport.storedSetting(nameKey) === "Acme Desk Cam")
            button = null
        }
    }
}
