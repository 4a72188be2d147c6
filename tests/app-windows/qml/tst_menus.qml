import QtQuick
import QtTest
import VelRecorderUtilsUI
import "Clicks.js" as Clicks
import velrecorder_core

// The application menus: placement near the screen's edges, the language switch retranslating
// open windows in place, and each window made once and shown again.
Item {
    id: root
    width: 400
    height: 300

    Component {
        id: hostComponent
        Window {
            property alias button: settingsButton
            property alias caption: caption
            width: 320
            height: 200
            flags: Qt.Window | Qt.FramelessWindowHint
            Rectangle {
                id: settingsButton
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 8
                width: 32
                height: 32
                color: "#3B76FF"
            }
            NaroText {
                id: caption
                anchors.centerIn: parent
                text: qsTranslate("QObject", "History project")
            }
        }
    }
    Component {
        id: menuComponent
        AppSettingsMenu {}
    }
    Component {
        id: macMenuComponent
        MacSystemMenu {}
    }
    Component {
        id: historyComponent
        HistoryListModel {}
    }

    TestCase {
        id: test
        name: "AppMenus"
        when: windowShown

        property var host: null
        property var menu: null

        function init() {
            gOrvaneInfoEvent.clear()
        }

        function openHost(atRightEdge) {
            host = createTemporaryObject(hostComponent, root)
            const area = QmlHelper.getWindowScreenAvailableGeometry(root.Window.window)
            host.x = atRightEdge ? area.x + area.width - host.width : area.x + 100
            host.y = area.y + 100
            host.show()
            host.requestActivate()
            Clicks.waitShown(test, host)
            menu = createTemporaryObject(menuComponent, root, {parentWindow: host})
            return area
        }

        // As a click on the settings button would: from the focused host window.
        function showMenu() {
            host.requestActivate()
            tryVerify(() => QmlHelper.focusWindow === host)
            menu.showMenu(host.button)
            tryVerify(() => menu.visible && QmlHelper.focusWindow === menu
                      && menu.contentItem.width === menu.width && menu.contentItem.height === menu.height)
        }

        // The pointer comes to the language entry from another one, as a user's does.
        function hoverLanguage() {
            mouseMove(entry("settingsEntry"))
            mouseMove(entry("languageEntry"))
            const submenu = findChild(menu, "languageMenu")
            tryCompare(submenu, "opened", true)
            return submenu
        }

        function entry(name) {
            return findChild(menu.contentItem, name)
        }

        function test_menu_near_the_right_edge_stays_on_screen_data() {
            return [{tag: "right edge", right: true}, {tag: "left side", right: false}]
        }

        function test_menu_near_the_right_edge_stays_on_screen(data) {
            const area = openHost(data.right)
            showMenu()
            compare(menu.isAlignLeft, !data.right)
            const buttonCorner = host.button.mapToGlobal(0, host.button.height)
            compare(menu.y, buttonCorner.y)
            if (data.right)
                compare(menu.x + menu.width, host.button.mapToGlobal(host.button.width, 0).x)
            else
                compare(menu.x, buttonCorner.x)
            verify(menu.x >= area.x && menu.x + menu.width <= area.x + area.width)

            // The language submenu opens toward the room the menu window keeps for it.
            mouseMove(entry("languageEntry"))
            const submenu = findChild(menu, "languageMenu")
            tryCompare(submenu, "opened", true)
            const entryLeft = entry("languageEntry").mapToItem(menu.contentItem, 0, 0).x
            if (data.right)
                verify(submenu.x + submenu.width <= entryLeft, "submenu to the left")
            else
                verify(submenu.x >= entryLeft + entry("languageEntry").width, "submenu to the right")
            verify(submenu.x >= 0 && submenu.x + submenu.width <= menu.width)
            verify(testSupport.grab(menu, "menu-language" + (data.right ? "-right-edge" : "")))
            mouseMove(entry("aboutEntry"))
            tryCompare(submenu, "visible", false)
            menu.close()
        }

        function test_language_switch_retranslates_in_place() {
            openHost(false)
            showMenu()
            Clicks.click(test, entry("settingsEntry"))
            const settings = menu.settingsWindow
            tryVerify(() => settings && settings.visible)
            // The tab's text item, found afresh: the tab row is rebuilt with the new names.
            const tabText = () => findChild(settings.contentItem, "settingsTabText0").text
            compare(tabText(), "General Settings")
            settings.close()
            compare(host.caption.text, "History project")
            const before = gOrvaneInfoEvent.events().length

            showMenu()
            const submenu = hoverLanguage()
            Clicks.click(test, findChild(submenu.contentItem, "language_fr"))
            compare(gNaroSettings.currentLanguageCode, "fr")
            // The host's visible text and the kept windows change at once.
            compare(host.caption.text, "Projets récents")
            compare(tabText(), "Paramètres généraux")
            compare(entry("languageEntry").text, "Langue")
            const events = gOrvaneInfoEvent.events().slice(before).map(e => [e.kind, e.window, e.activity, e.attributes])
            compare(events, [["info", "Setting", "Result_Language", {"Language": "fr"}],
                             ["infoEx", "", "Result_Language_vrx", {"e_language_vrx": "fr"}]])
            showMenu()
            Clicks.click(test, entry("settingsEntry"))
            tryVerify(() => settings.visible)
            verify(testSupport.grab(settings, "settings-general-french"))
            settings.close()

            // The checked language again: reported, nothing changes.
            showMenu()
            hoverLanguage()
            verify(findChild(submenu.contentItem, "language_fr").customChecked)
            verify(!findChild(submenu.contentItem, "language_en").customChecked)
            gOrvaneInfoEvent.clear()
            const languageSpy = Qt.createQmlObject("import QtTest; SignalSpy { signalName: 'currentLanguageCodeChanged' }", root)
            languageSpy.target = gNaroSettings
            Clicks.click(test, findChild(submenu.contentItem, "language_fr"))
            compare(gOrvaneInfoEvent.events().length, 2)
            compare(languageSpy.count, 0)
            languageSpy.destroy()

            gNaroSettings.currentLanguageCode = "en"
            compare(host.caption.text, "History project")
            compare(tabText(), "General Settings")
        }

        function test_each_window_made_once_and_raised_data() {
            return [
                {tag: "settings", entry: "settingsEntry", slot: "settingsWindow",
                 events: ["Info_Setting", "Info_Setting_vrx"]},
                {tag: "software update", entry: "updateEntry", slot: "checkUpdateDialog", events: []},
                {tag: "about", entry: "aboutEntry", slot: "aboutWindow", events: ["Click_About", "Click_About_vrx"]},
            ]
        }

        function test_each_window_made_once_and_raised(data) {
            testSupport.setSetting("Update/descriptionUrl", "https://127.0.0.1:1/none.ini")
            openHost(false)
            const activated = Qt.createQmlObject("import QtTest; SignalSpy { signalName: 'subWindowActivated' }", root)
            activated.target = menu
            showMenu()
            Clicks.click(test, entry(data.entry))
            const first = menu[data.slot]
            verify(first)
            tryVerify(() => first.visible && first.active)
            verify(!menu.visible)
            compare(activated.count, 1)
            compare(gOrvaneInfoEvent.events().map(e => e.activity), data.events)
            first.close()
            showMenu()
            Clicks.click(test, entry(data.entry))
            compare(menu[data.slot], first)
            tryVerify(() => first.visible && first.active)
            compare(activated.count, 2)
            if (data.slot !== "settingsWindow")
                compare(first.transientParent, host)
            first.close()
            activated.destroy()
        }

        function test_menu_bar_form() {
            openHost(false)
            const bar = createTemporaryObject(macMenuComponent, root, {parentWindow: host})
            verify(!bar.isMacOS)
            // Without a history model: only the events.
            bar.openHistory()
            compare(bar.historyWindow, null)
            compare(gOrvaneInfoEvent.events().map(e => e.activity), ["Click_File", "Click_File_vrx"])

            const history = createTemporaryObject(historyComponent, root,
                                                  {storagePath: testSupport.root() + "/menu-history"})
            bar.historyListModel = history
            bar.checkProjectResourcesExist = path => testSupport.checkResources(path)
            bar.openHistory()
            const window = bar.historyWindow
            verify(window)
            tryVerify(() => window.visible && window.active)
            compare(window.historyListModel, history)
            window.close()
            bar.openHistory()
            compare(bar.historyWindow, window)
            tryVerify(() => window.visible)
            window.close()

            gOrvaneInfoEvent.clear()
            bar.chooseLanguage("de")
            compare(gNaroSettings.currentLanguageCode, "de")
            compare(gOrvaneInfoEvent.events().map(e => [e.activity, e.attributes]),
                    [["Change_Language", {"Language": "de"}], ["Change_Language_vrx", {"e_language_vrx": "de"}]])
            gNaroSettings.currentLanguageCode = "en"
        }

        function test_screenshots() {
            for (const theme of [1, 0]) {
                NaroTheme.currentTheme = theme
                openHost(false)
                showMenu()
                verify(testSupport.grab(menu, "menu" + (theme === 1 ? "-light" : "-dark")))
                menu.close()
            }
            NaroTheme.currentTheme = 1
        }
    }
}
