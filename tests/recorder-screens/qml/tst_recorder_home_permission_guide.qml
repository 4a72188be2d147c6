import QtQuick
import QtTest
import VelRecorderUtilsUI
import "HomeTest.js" as HomeTest

// The macOS permission guide against a stand-in of the native permission object, which only a
// macOS build publishes; no Linux path opens the guide.
Item {
    id: root

    QtObject {
        id: gNativeEvent
        property var statuses: ({mic: 0, cam: 0, scn: 0, acc: 0})
        property var asked: []
        property int restarts: 0
        signal permissionStatusChanged()
        function getMicrophonePermissionStatus() { return statuses.mic }
        function getCameraPermissionStatus() { return statuses.cam }
        function getScreenPermissionStatus() { return statuses.scn }
        function getAccessibilityPermissionStatus() { return statuses.acc }
        function authMicrophone() { asked = asked.concat(["mic"]) }
        function authCamera() { asked = asked.concat(["cam"]) }
        function authScreen() { asked = asked.concat(["scn"]) }
        function authAccessibility() { asked = asked.concat(["acc"]) }
        function restartApp() { ++restarts }
        function setStatuses(values) { statuses = values; permissionStatusChanged() }
    }

    TestCase {
        name: "PermissionGuide"
        when: windowShown

        property var guide: null

        function init() {
            gNativeEvent.asked = []
            gNativeEvent.restarts = 0
            const component = Qt.createComponent("qrc:/qml/More/AuthorizationPopup.qml")
            compare(component.status, Component.Ready, component.errorString())
            guide = createTemporaryObject(component, root)
            verify(guide)
        }

        function row(name) {
            return HomeTest.find(guide, name)
        }

        function test_rowsFollowTheStatuses_data() {
            return [
                {tag: "all granted", statuses: {mic: 0, cam: 0, scn: 0, acc: 0},
                 buttons: {microphonePermission: "", cameraPermission: "", screenPermission: "", accessibilityPermission: ""}},
                {tag: "refused and not asked", statuses: {mic: 1, cam: 2, scn: 2, acc: 1},
                 buttons: {microphonePermission: "Open Settings", cameraPermission: "Grant Access",
                           screenPermission: "Open Settings", accessibilityPermission: "Open Settings"}}
            ]
        }
        function test_rowsFollowTheStatuses(data) {
            gNativeEvent.setStatuses(data.statuses)
            guide.open()
            tryVerify(() => testSupport.isExposed(guide))
            for (const name in data.buttons) {
                const button = HomeTest.find(row(name), "permissionButton")
                const granted = HomeTest.find(row(name), "permissionGranted")
                compare(button.visible, data.buttons[name] !== "", name)
                compare(granted.visible, data.buttons[name] === "", name)
                if (data.buttons[name] !== "")
                    compare(button.text, data.buttons[name], name)
            }
            // OK closes at once when nothing asked for here was granted.
            mouseClick(HomeTest.find(guide, "guideOk"))
            tryVerify(() => !guide.visible)
        }

        function test_grantedAfterAskingOffersARestart() {
            gNativeEvent.setStatuses({mic: 0, cam: 2, scn: 0, acc: 0})
            guide.open()
            tryVerify(() => guide.visible)
            tryVerify(() => testSupport.isExposed(guide))
            mouseClick(HomeTest.find(row("cameraPermission"), "permissionButton"))
            compare(gNativeEvent.asked, ["cam"])
            compare(guide.clickedMask, 2)

            // Granted in the system settings: the row follows within the refresh interval.
            gNativeEvent.statuses = {mic: 0, cam: 0, scn: 0, acc: 0}
            tryVerify(() => HomeTest.find(row("cameraPermission"), "permissionGranted").visible, 3000)

            mouseClick(HomeTest.find(guide, "guideOk"))
            const question = HomeTest.find(guide, "restartQuestion")
            tryVerify(() => question.opened)
            verify(guide.visible)
            question.reject()
            tryVerify(() => !guide.visible)
            compare(gNativeEvent.restarts, 0)

            guide.open()
            mouseClick(HomeTest.find(guide, "guideOk"))
            tryVerify(() => question.opened)
            question.accept()
            tryVerify(() => !guide.visible)
            compare(gNativeEvent.restarts, 1)
        }
    }
}
