import QtQuick
import QtTest
import VelRecorderUtilsUI

// NaroWindowLoader: a fresh window for every opening, one signal per change, and a window that
// closes itself (from its own handler) hidden at once and destroyed afterwards.
Item {
    id: root
    width: 400
    height: 300

    property int created: 0

    NaroWindowLoader {
        id: loader
        tagSource: Qt.resolvedUrl("LoadedWindow.qml")
        onOpened: itemWindow.serial = ++root.created
    }

    Component {
        id: declaredOpen
        NaroWindowLoader {
            tagSource: Qt.resolvedUrl("LoadedWindow.qml")
            itemVisible: true
        }
    }

    SignalSpy { id: openedSpy; target: loader; signalName: "opened" }
    SignalSpy { id: closedSpy; target: loader; signalName: "closed" }

    TestCase {
        name: "WindowLoader"
        when: windowShown

        function init() {
            loader.itemVisible = false
            loader.tagSource = Qt.resolvedUrl("LoadedWindow.qml")
            tryVerify(() => loader.itemWindow === null)
            openedSpy.clear()
            closedSpy.clear()
        }

        function test_each_opening_is_a_fresh_window() {
            loader.itemVisible = true
            compare(openedSpy.count, 1)
            const first = loader.itemWindow
            verify(first)
            const firstSerial = first.serial
            tryVerify(() => first.visible)
            verify(first.transientParent === null)
            first.caption = "changed"

            loader.itemVisible = false
            compare(closedSpy.count, 1)
            compare(loader.itemWindow, null)

            loader.itemVisible = true
            compare(openedSpy.count, 2)
            verify(loader.itemWindow.serial > firstSerial)
            compare(loader.itemWindow.caption, "fresh")
            compare(closedSpy.count, 1)
        }

        // The window's own close (its close button, the window manager's close) goes through
        // the loader: hidden at once, destroyed after the handler, one `closed`.
        function test_window_closing_itself_data() {
            return [
                { tag: "close()", close: w => w.close() },
                { tag: "close from a handler of the window", close: w => w.closeFromHandler() },
            ]
        }

        function test_window_closing_itself(data) {
            loader.itemVisible = true
            const window = loader.itemWindow
            tryVerify(() => window.visible)
            data.close(window)
            verify(!window.visible)
            compare(loader.itemVisible, false)
            tryCompare(loader, "itemWindow", null)
            compare(closedSpy.count, 1)
            // Reopening right away gives a fresh window again.
            loader.itemVisible = true
            verify(loader.itemWindow)
            verify(loader.itemWindow !== window)
            compare(openedSpy.count, 2)
        }

        function test_no_show_and_failures() {
            loader.autoShow = false
            loader.itemVisible = true
            compare(openedSpy.count, 1)
            verify(loader.itemWindow)
            verify(!loader.itemWindow.visible)
            loader.itemVisible = false
            loader.autoShow = true

            // A source that does not load: nothing opens, closing still reports once.
            const good = loader.tagSource
            loader.tagSource = Qt.resolvedUrl("Missing.qml")
            ignoreWarning(new RegExp(".*Missing.qml.*"))
            loader.itemVisible = true
            compare(loader.itemWindow, null)
            compare(openedSpy.count, 1)
            loader.itemVisible = false
            compare(closedSpy.count, 2)
            loader.tagSource = good
            loader.requestActivateWindow()
        }

        function test_declared_open_opens_once() {
            const other = createTemporaryObject(declaredOpen, root)
            verify(other.itemWindow)
            tryVerify(() => other.itemWindow.visible)
        }

        function test_show_item_replaces_and_centres() {
            loader.itemVisible = true
            const old = loader.itemWindow
            const parentWindow = root.Window.window
            loader.showItem(Qt.resolvedUrl("OtherWindow.qml"), parentWindow,
                            { caption: "given" })
            compare(closedSpy.count, 1)
            compare(loader.itemWindow.caption, "given")
            verify(loader.itemWindow !== old)
            tryVerify(() => loader.itemWindow.visible)
            const w = loader.itemWindow
            compare(w.x, Math.max(w.screen.virtualX, parentWindow.x + parentWindow.width / 2 - w.width / 2))
        }

        function test_request_activate_restores() {
            loader.itemVisible = true
            const w = loader.itemWindow
            tryVerify(() => w.visible)
            w.x = w.screen.virtualX + w.screen.width - 20
            w.showMinimized()
            tryVerify(() => w.visibility === Window.Minimized)
            loader.requestActivateWindow(true)
            tryVerify(() => w.visibility === Window.Windowed)
            compare(w.x, w.screen.virtualX + (w.screen.width - w.width) / 2)
        }
    }
}
