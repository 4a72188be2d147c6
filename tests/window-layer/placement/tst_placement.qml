import QtQuick
import QtTest
import VelRecorderUtilsUI

// Window placement on two monitors side by side, the right one scaled 1.5: centring over a
// parent clamped into the parent's screen, following the parent to the other screen with the
// size kept, oversized windows at the top-left, placement below or above an item, and pulling a
// window back onto its screen.
Item {
    id: root
    width: 300
    height: 200

    Component {
        id: windowComponent
        NaroWindow {
            flags: Qt.Window | Qt.FramelessWindowHint
            width: 400
            height: 300
        }
    }

    Component {
        id: targetWindowComponent
        NaroWindow {
            property alias target: target
            flags: Qt.Window | Qt.FramelessWindowHint
            width: 200
            height: 100
            Rectangle {
                id: target
                x: 20
                y: 30
                width: 80
                height: 24
                color: "#3B76FF"
            }
        }
    }

    TestCase {
        name: "Placement"
        when: windowShown

        property var leftScreen: Qt.application.screens[0]
        property var rightScreen: Qt.application.screens[1]

        function placedWindow(component, screen, x, y, props) {
            const w = createTemporaryObject(component, root, props || {})
            w.screen = screen
            w.x = x
            w.y = y
            w.show()
            tryVerify(() => w.visible)
            tryCompare(w, "x", x)
            tryCompare(w, "y", y)
            return w
        }

        function initTestCase() {
            compare(Qt.application.screens.length, 2)
            compare(leftScreen.devicePixelRatio, 1)
            compare(rightScreen.devicePixelRatio, 1.5)
            compare(rightScreen.virtualX, 1200)
            compare(rightScreen.width, 480)
            compare(rightScreen.height, 400)
        }

        function test_show_window_center_data() {
            return [
                { tag: "clamped at the right edge", parentScreen: 0, parent: [1000, 400, 300, 200],
                  size: [400, 300], expect: [800, 350] },
                { tag: "follows the parent to the scaled screen", parentScreen: 1, parent: [1250, 50, 200, 150],
                  size: [400, 300], expect: [1200, 0], screen: 1 },
                { tag: "oversized at left and top", parentScreen: 1, parent: [1300, 100, 200, 150],
                  size: [600, 500], expect: [1200, 0], screen: 1 },
                { tag: "inside the screen", parentScreen: 0, parent: [300, 300, 400, 300],
                  size: [200, 100], expect: [400, 400] },
            ]
        }

        function test_show_window_center(data) {
            const screens = Qt.application.screens
            const parentWindow = placedWindow(windowComponent, screens[data.parentScreen],
                                              data.parent[0], data.parent[1],
                                              { width: data.parent[2], height: data.parent[3] })
            const w = createTemporaryObject(windowComponent, root,
                                            { width: data.size[0], height: data.size[1] })
            w.screen = screens[0]
            w.showWindowCenter(parentWindow)
            tryVerify(() => w.visible)
            tryCompare(w, "x", data.expect[0])
            tryCompare(w, "y", data.expect[1])
            compare(w.width, data.size[0])
            compare(w.height, data.size[1])
            if (data.screen !== undefined)
                compare(w.screen.virtualX, screens[data.screen].virtualX)
        }

        function test_show_window_center_without_parent() {
            const w = createTemporaryObject(windowComponent, root)
            w.screen = rightScreen
            w.showWindowCenter(null)
            tryVerify(() => w.visible)
            tryCompare(w, "x", rightScreen.virtualX + (rightScreen.width - 400) / 2)
            tryCompare(w, "y", rightScreen.virtualY + (rightScreen.height - 300) / 2)
        }

        // 4 px below the item, or 4 px above it where the screen ends.
        function test_show_targ_bottom_data() {
            return [
                { tag: "below", at: [200, 300] },
                { tag: "above near the bottom", at: [200, 1080 - 110] },
            ]
        }

        function test_show_targ_bottom(data) {
            const host = placedWindow(targetWindowComponent, leftScreen, data.at[0], data.at[1])
            const w = createTemporaryObject(windowComponent, root, { width: 160, height: 120 })
            w.showTargBottom(host.target, 0, 4)
            const top = host.target.mapToGlobal(0, 0)
            const bottom = host.target.mapToGlobal(0, host.target.height)
            tryCompare(w, "x", bottom.x)
            if (bottom.y + 4 + 120 > 1080) {
                tryCompare(w, "y", top.y - 4 - 120)
            } else {
                tryCompare(w, "y", bottom.y + 4)
            }
        }

        function test_limit_screen_data() {
            return [
                { tag: "off the right edge", screen: 0, at: [1000, 900], expect: [800, 780] },
                { tag: "off the top-left", screen: 0, at: [-150, -60], expect: [0, 0] },
                { tag: "inside", screen: 0, at: [100, 100], expect: [100, 100] },
            ]
        }

        function test_limit_screen(data) {
            const w = placedWindow(windowComponent, Qt.application.screens[data.screen], data.at[0], data.at[1])
            w.limitScreen()
            tryCompare(w, "x", data.expect[0])
            tryCompare(w, "y", data.expect[1])
            compare(w.width, 400)
            compare(w.height, 300)
        }
    }
}
