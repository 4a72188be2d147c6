import QtQuick
import QtQuick.Templates as T
import QtTest
import VelRecorderUtilsUI

// Window menus (one-of-many rows, size, hiding and the reopen guard), in-window menus and rows.
Item {
    id: root
    width: 700
    height: 500

    NaroButton {
        id: opener
        x: 40
        y: 40
        text: "Camera"
    }

    Component {
        id: menuComponent
        NaroWindowMenu {
            id: menu
            property alias first: first
            property alias second: second
            // What the guard said when the menu went, recorded from its creation on.
            property var enableAtHide: undefined
            // Read once the menu's own handlers have run.
            onVisibleChanged: if (!visible) Qt.callLater(() => enableAtHide = isEnableShow)
            NaroMenuItem { id: first; text: "Built-in camera"; T.ButtonGroup.group: menu.buttonGroup }
            NaroMenuItem { id: second; text: "USB camera with a long name"; T.ButtonGroup.group: menu.buttonGroup }
            NaroMenuSeparator {}
            NaroMenuItem { text: "No camera"; checkable: false; fontText: "\ue60b"; redDot: true }
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    NaroMenu {
        id: inWindowMenu
        x: 300
        y: 100
        NaroMenuItem { text: "16:9"; checkable: false; leftCheckedIconVisible: true; customChecked: true }
        NaroMenuItem { text: "A much longer row text"; enabledSubMenu: true }
        NaroMenuItem { text: "Off"; enabled: false }
    }

    TestCase {
        name: "Menus"
        when: windowShown

        // Each menu opens from the focused program window, as after a click on its button; the
        // window manager handing the focus back from a menu torn down before would hide it.
        function init() {
            root.Window.window.requestActivate()
            tryVerify(() => QmlHelper.focusWindow === root.Window.window)
        }

        function showMenu(properties) {
            const menu = createTemporaryObject(menuComponent, root, properties || {})
            menu.showTargBottom(opener)
            tryVerify(() => QmlHelper.focusWindow === menu)
            wait(0)
            return menu
        }

        function test_exclusive_rows() {
            const menu = showMenu()
            const changes = createTemporaryObject(spyComponent, root,
                                                  { target: menu, signalName: "checkedMenueItemChanged" })
            mouseClick(menu.first)
            compare(changes.count, 1)
            compare(changes.signalArguments[0][0], menu.first)
            mouseClick(menu.second)
            compare(changes.count, 2)
            verify(!menu.first.checked)
            verify(menu.second.checked)
            // The checked row again: no change, no signal.
            mouseClick(menu.second)
            compare(changes.count, 2)
            verify(menu.second.checked)
            // A row does not close its menu.
            verify(menu.visible)
        }

        function test_size_data() {
            return [
                { tag: "with shadow room", layer: true, add: Qt.size(0, 0) },
                { tag: "without shadow room", layer: false, add: Qt.size(0, 0) },
                { tag: "room for a sub-menu", layer: true, add: Qt.size(150, 40) },
                { tag: "room at the left", layer: true, add: Qt.size(150, 40), left: false },
            ]
        }

        function test_size(data) {
            NaroTheme.layerEnable = data.layer
            const menu = showMenu({ addSize: data.add, isAlignLeft: data.left !== false })
            const column = menu.first.parent
            const ring = 2 * (8 + (data.layer ? 8 : 0))
            tryCompare(menu, "width", Math.floor(column.implicitWidth + ring + data.add.width))
            tryCompare(menu, "height", Math.floor(column.implicitHeight + ring + data.add.height))
            const panel = findChild(menu.contentItem, "menuPanel")
            const inset = data.layer ? 8 : 0
            compare(panel.x, inset + (data.left === false ? data.add.width : 0))
            // The panel follows the window once the window manager has resized it.
            tryCompare(panel, "width", menu.width - 2 * inset - data.add.width)
            tryCompare(panel, "height", menu.height - 2 * inset - data.add.height)
            // Every row as wide as the widest.
            compare(menu.first.width, menu.second.width)
            verify(menu.second.width >= menu.second.implicitWidth)
            NaroTheme.layerEnable = true
        }

        // Placed with its top-left corner at the button's bottom-left corner.
        function test_placed_below_its_button() {
            const menu = showMenu()
            const corner = opener.mapToGlobal(0, opener.height)
            tryCompare(menu, "x", corner.x)
            tryCompare(menu, "y", corner.y)
        }

        function test_hides_on_other_window_and_guards_reopening() {
            const menu = showMenu()
            root.Window.window.requestActivate()
            tryVerify(() => !menu.visible)
            // The click that took the activation away must not reopen it.
            tryVerify(() => menu.enableAtHide !== undefined)
            compare(menu.enableAtHide, false)
            tryCompare(menu, "isEnableShow", true, 2000)
            menu.showTargBottom(opener)
            tryVerify(() => menu.visible)
            verify(menu.isEnableShow)
        }

        function test_stays_without_auto_close() {
            const menu = showMenu({ autoClose: false })
            root.Window.window.requestActivate()
            tryVerify(() => QmlHelper.focusWindow === root.Window.window)
            wait(50)
            verify(menu.visible)
        }

        function test_in_window_menu_and_rows() {
            inWindowMenu.open()
            tryVerify(() => inWindowMenu.opened)
            const rows = [inWindowMenu.itemAt(0), inWindowMenu.itemAt(1), inWindowMenu.itemAt(2)]
            // Stacked in order, each as wide as the widest, inside the 8 px margins.
            verify(rows[1].y > rows[0].y && rows[2].y > rows[1].y)
            compare(rows[0].width, rows[1].width)
            fuzzyCompare(rows[1].width, Math.max(rows[0].implicitWidth, rows[1].implicitWidth,
                                                 rows[2].implicitWidth), 1)
            // A mark shown from outside while the row is not checked.
            verify(!rows[0].checked)
            compare(findChild(rows[0], "checkMark").text, "\ue606")
            verify(findChild(rows[1], "subMenuArrow").visible)
            // A disabled row: half-opacity text and no hover fill.
            mouseMove(rows[2], 10, 10)
            compare(findChild(rows[2], "menuText").opacity, 0.5)
            compare(rows[2].background.color, Qt.color("transparent"))
            inWindowMenu.close()
            tryVerify(() => !inWindowMenu.visible)
        }

        function test_row_glyphs_data() {
            return [
                { tag: "narrow row", width: 90, glyph: "\ue60b", dot: true, iconHeight: 20, dotShown: true },
                { tag: "wide row", width: 160, glyph: "\ue60b", dot: true, iconHeight: 32, dotShown: true },
                { tag: "red dot without glyph", width: 160, glyph: "", dot: true, iconHeight: 32, dotShown: false },
            ]
        }

        function test_row_glyphs(data) {
            const row = createTemporaryQmlObject(
                'import VelRecorderUtilsUI; NaroMenuItem { text: "Row" }', root)
            row.width = data.width
            row.fontText = data.glyph
            row.redDot = data.dot
            compare(row.iconHeight, data.iconHeight)
            const glyph = findChild(row, "iconGlyph")
            compare(glyph.height, data.iconHeight)
            compare(glyph.visible && findChild(row, "redDot").visible, data.dotShown)
        }
    }
}
