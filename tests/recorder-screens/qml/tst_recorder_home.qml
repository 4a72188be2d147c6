import QtQuick
import QtQuick.Window
import QtTest
import VelRecorderUtilsUI
import "qrc:/qml/Home"
import "HomeTest.js" as HomeTest

Item {
    id: root

    Component {
        id: homeComponent
        RecordMainWindow {}
    }
    Component {
        id: plainWindow
        Window {
            width: 300
            height: 200
            visible: true
        }
    }

    TestCase {
        name: "RecorderHome"
        when: windowShown

        property var home: null

        function init() {
            NaroTheme.currentTheme = 1
            home = createTemporaryObject(homeComponent, null)
            verify(home)
            tryVerify(() => home.visible && home.width > 0)
            tryVerify(() => testSupport.isExposed(home))
            // On a scaled screen the window manager may map it at a place of its own first and
            // the window's own position follows a moment later; a menu opened before that would
            // be placed under the button's old place.
            verify(HomeTest.waitUntil(this, () => isCentred(home), 15000),
                   "home at " + home.x + "," + home.y + ", not centred")
            HomeTest.activate(this, home)
        }

        function isCentred(window) {
            const s = window.screen
            return Math.abs(window.x - (s.virtualX + (s.width - window.width) / 2)) <= 1
                && Math.abs(window.y - (s.virtualY + (s.height - window.height) / 2)) <= 1
        }

        function item(name) {
            const found = HomeTest.find(home, name)
            verify(found, "no item " + name)
            return found
        }

        function windowRect(target) {
            const corner = target.mapToItem(null, 0, 0)
            return Qt.rect(corner.x, corner.y, target.width, target.height)
        }

        function test_layout() {
            compare(home.width, 1015)
            compare(home.height, 196)
            const s = home.screen
            // On a scaled screen the window manager may map it at a place of its own first; the
            // window's own position follows a moment later.
            const centre = Qt.point(s.virtualX + (s.width - 1015) / 2, s.virtualY + (s.height - 196) / 2)
            tryVerify(() => Math.abs(home.x - centre.x) <= 1 && Math.abs(home.y - centre.y) <= 1, 5000,
                      "home at " + home.x + "," + home.y + ", not centred at " + centre)

            const header = item("homeHeader")
            compare(windowRect(header), Qt.rect(10, 10, 995, 48))
            // Left to right, every control inside the content area under the title bar.
            const names = ["displayTypeButton", "customTypeButton", "windowTypeButton", "cameraButton",
                           "microphoneButton", "soundButton", "optionsButton"]
            let right = 10
            for (const name of names) {
                const control = item(name)
                verify(control.visible, name)
                const r = windowRect(control)
                verify(r.x >= right, name + " at " + r.x + " overlaps the control before it (" + right + ")")
                verify(r.y >= 10 + 48 && r.y + r.height <= 196 - 30, name + " outside the row: " + r)
                right = r.x + r.width
            }
            verify(right <= 1015 - 10 - 20)
            compare(windowRect(item("displayTypeButton")), Qt.rect(30, 78, 86, 68))
            for (const name of ["homeLogo", "homeTitle", "appMenuButton", "fileLibraryButton", "homeMinimizeButton", "homeCloseButton"])
                verify(item(name).visible, name)

            // The pointer off the controls, so none shows its hover frame.
            mouseMove(item("homeHeader"), 400, 24)
            for (const theme of [1, 0]) {
                NaroTheme.currentTheme = theme
                tryVerify(() => testSupport.isExposed(home))
                verify(testSupport.grab([home], theme === 1 ? "home-light" : "home-dark"))
            }
        }

        function test_recordTypeButtons_data() {
            return [
                {tag: "display", button: "displayTypeButton", recordType: "Screen"},
                {tag: "custom", button: "customTypeButton", recordType: "Custom"},
                {tag: "window", button: "windowTypeButton", recordType: "Window"}
            ]
        }
        function test_recordTypeButtons(data) {
            const spy = createTemporaryObject(signalSpy, root, {target: home, signalName: "selectRecordType"})
            mouseClick(item(data.button))
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], data.recordType)
        }

        function test_closeHidesAndTheTrayBringsItBack() {
            // The title bar's close button hides the window; the object and the program live on.
            mouseClick(item("homeCloseButton"))
            tryVerify(() => !home.visible)
            compare(home.visibility, Window.Hidden)
            home.showMainWindow()
            tryVerify(() => home.visible)
            compare(Qt.size(home.width, home.height), Qt.size(1015, 196))

            // The platform's close request is refused the same way.
            home.close()
            tryVerify(() => !home.visible)

            // While the recording flow holds it, the tray cannot bring it up.
            home.canShowMainWindow = false
            home.showMainWindow()
            verify(!home.visible)
            home.canShowMainWindow = true
            home.showMainWindow()
            tryVerify(() => home.visible)
        }

        function test_showMainWindowRestores() {
            home.showMinimized()
            tryCompare(home, "visibility", Window.Minimized)
            home.showMainWindow()
            tryCompare(home, "visibility", Window.Windowed)

            home.showMaximized()
            tryCompare(home, "visibility", Window.Maximized)
            tryVerify(() => home.width > 1015)
            const maximised = home.width
            home.showMainWindow()
            compare(home.width, maximised)
        }

        function test_showScreenBottom() {
            const s = home.screen
            home.showScreenBottom()
            tryCompare(home, "y", s.virtualY + s.height - 196 - 40)
            fuzzyCompare(home.x, s.virtualX + (s.width - 1015) / 2, 1)
            if (s.width === 1920 && s.height === 1080 && s.virtualX === 0 && s.virtualY === 0) {
                compare(home.x, 452)
                compare(home.y, 844)
            }
        }

        function test_staysOnTopOnlyWithATransientParent() {
            verify(!(home.flags & Qt.WindowStaysOnTopHint))
            const picker = createTemporaryObject(plainWindow, root)
            home.hide()
            home.transientParent = picker
            home.show()
            verify(home.flags & Qt.WindowStaysOnTopHint)
            home.hide()
            home.transientParent = null
            home.show()
            verify(!(home.flags & Qt.WindowStaysOnTopHint))
        }

        function test_optionsMenuTogglesItsSettings() {
            gNaroSettings.hideDesktopIcons = false
            gNaroSettings.hideTaskbar = false
            const menu = item("optionsMenu")
            mouseClick(item("optionsButton"))
            tryVerify(() => menu.visible, 15000, "menu not shown")
            tryVerify(() => testSupport.isExposed(menu), 15000, "menu not exposed")
            // Under the button, once the menu stands where it was placed: the window manager may
            // map it at a place of its own first there too.
            const button = item("optionsButton")
            verify(HomeTest.waitUntil(this, () => menu.y >= button.mapToGlobal(0, button.height).y - 1, 5000),
                   "menu at " + menu.y + ", button's bottom at " + button.mapToGlobal(0, button.height).y)

            const taskbar = HomeTest.find(menu, "hideTaskbarItem")
            const icons = HomeTest.find(menu, "hideDesktopIconsItem")
            verify(!taskbar.customChecked && !icons.customChecked)
            mouseClick(taskbar)
            verify(gNaroSettings.hideTaskbar)
            verify(taskbar.customChecked)
            verify(!gNaroSettings.hideDesktopIcons)
            mouseClick(icons)
            verify(gNaroSettings.hideDesktopIcons)
            verify(icons.customChecked)
            compare(testSupport.storedSetting("Record/hideTaskbar") + "", "true")

            for (const theme of [1, 0]) {
                NaroTheme.currentTheme = theme
                tryVerify(() => testSupport.isExposed(menu), 15000, "menu not exposed")
                verify(testSupport.grab([home, menu], theme === 1 ? "home-options-menu-light" : "home-options-menu-dark"))
            }
            mouseClick(taskbar)
            verify(!gNaroSettings.hideTaskbar)
            verify(!taskbar.customChecked)
            mouseClick(icons)
            verify(!gNaroSettings.hideDesktopIcons)
            menu.hide()
        }

        function test_fileLibraryOpensTheHistoryWindow() {
            const header = item("homeHeader")
            mouseClick(item("fileLibraryButton"))
            tryVerify(() => header.historyWindow && header.historyWindow.visible)
            const first = header.historyWindow
            first.close()
            tryVerify(() => !first.visible)
            mouseClick(item("fileLibraryButton"))
            tryVerify(() => header.historyWindow.visible)
            verify(header.historyWindow === first)
            first.close()
        }

        function test_applicationMenuOpens() {
            const header = item("homeHeader")
            mouseClick(item("appMenuButton"))
            tryVerify(() => header.appSettingsMenu && header.appSettingsMenu.visible)
            header.appSettingsMenu.hide()
        }

        function test_permissionCheckPassesOffMacOS() {
            verify(home.checkPermissionsBeforeRecord())
        }
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
