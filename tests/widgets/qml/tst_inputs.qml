import QtQuick
import QtTest
import Toou2D
import VelRecorderUtilsUI

// Widgets driven by the mouse: double-click detection, the volume slider, the switch and the
// text link's colours.
Item {
    id: root
    width: 600
    height: 400

    T2DWorld {
        appThemePaths: ["qrc:/VelRecorderUtilsUI/themes/"]
        appStartupTheme: "Light"
    }

    Component {
        id: doubleClickComponent
        EDoubleClick { width: 100; height: 60 }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }
    Component {
        id: volumeComponent
        CVolumeSlider { x: 50; y: 100; width: 216 }
    }
    Component {
        id: switchComponent
        ESwitch {}
    }
    Component {
        id: linkComponent
        ETextLink {
            x: 20
            y: 20
            text: "Read <a href=\"https://example.org/\">the link</a>"
        }
    }

    TestCase {
        name: "WidgetInput"
        when: windowShown

        function spy(target, signalName) {
            return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
        }

        // A release after the double-click window: the previous series has ended by then.
        function test_doubleClick_data() {
            return [
                { tag: "one release", clicks: [0], singles: 1, doubles: 0 },
                { tag: "two within the window", clicks: [0, 0], singles: 0, doubles: 1 },
                { tag: "three within the window", clicks: [0, 0, 0], singles: 0, doubles: 2 },
                { tag: "two apart", clicks: [0, 1], singles: 2, doubles: 0 },
            ]
        }

        function test_doubleClick(data) {
            const area = createTemporaryObject(doubleClickComponent, root)
            const singles = spy(area, "clickedSingle")
            const doubles = spy(area, "clickedDouble")
            for (let i = 0; i < data.clicks.length; ++i) {
                if (data.clicks[i] === 1)
                    singles.wait(2000)  // the series before has ended
                mouseClick(area, 10, 10)
                if (i === 1 && data.doubles > 0)
                    compare(doubles.count, 1, "the double comes at the second release")
                compare(singles.count, data.clicks[i] === 1 ? 1 : 0, "no single before the window ends")
            }
            // The window closes 300 ms after the last release; nothing more comes after it.
            tryCompare(area, "releasedCount", 0, 2000)
            compare(singles.count, data.singles)
            compare(doubles.count, data.doubles)
        }

        function test_volumeDragGivesWholeNumbers() {
            const slider = createTemporaryObject(volumeComponent, root)
            const values = []
            slider.valueChanged.connect(() => values.push(slider.value))
            const y = slider.height / 2
            mousePress(slider, slider.leftPadding + 8, y)
            for (let x = slider.leftPadding; x <= slider.width; x += 3)
                mouseMove(slider, x, y)
            mouseMove(slider, slider.width + 20, y)
            verify(slider.pressed)
            const tips = findChild(slider.handle, "valueTips")
            compare(tips.visible, true, "the bubble shows while pressed")
            compare(tips.text, "100")
            for (let x = slider.width; x >= -20; x -= 7)
                mouseMove(slider, x, y)
            mouseRelease(slider, -20, y)
            compare(slider.value, 0)
            verify(values.length > 50, "values seen: " + values.length)
            verify(values.indexOf(100) >= 0)
            for (const v of values)
                verify(Number.isInteger(v) && v >= 0 && v <= 100, "value " + v)
            compare(tips.visible, false)
        }

        function test_volumeIgnoresWheel() {
            const slider = createTemporaryObject(volumeComponent, root, { value: 40 })
            mouseWheel(slider, slider.width / 2, slider.height / 2, 0, 120)
            mouseWheel(slider, slider.width / 2, slider.height / 2, 0, -240)
            wait(0)
            compare(slider.value, 40)
        }

        // A value set by code stands as it is; the template rounds only what the pointer sets.
        function test_volumeFractionSetByCode() {
            const slider = createTemporaryObject(volumeComponent, root, { value: 37.5, enableBehavior: false })
            const handle = slider.handle
            compare(handle.x, slider.leftPadding + 0.375 * (slider.availableWidth - 16))
            compare(findChild(slider.background, "fill").width, 0.375 * slider.availableWidth)
            compare(findChild(handle, "valueTips").text, "37.5")
            slider.value = 40
            compare(findChild(handle, "valueTips").text, "40")
        }

        function test_switchKnob_data() {
            return [
                { tag: "default", width: 40, height: 24, knob: 20, onX: 18, radius: 12 },
                { tag: "60 x 30", width: 60, height: 30, knob: 26, onX: 32, radius: 15 },
            ]
        }

        function test_switchKnob(data) {
            const sw = createTemporaryObject(switchComponent, root, { width: data.width, height: data.height })
            const knob = findChild(sw, "knob")
            const track = findChild(sw, "track")
            compare(knob.width, data.knob)
            compare(knob.x, 2)
            compare(track.radius, data.radius)
            compare(track.groupName, "switch_off_bg")

            const clicks = spy(sw, "clickSwitch")
            mouseClick(sw, data.width / 2, data.height / 2)
            compare(clicks.count, 1)
            compare(sw.isChecked, false, "the owner decides")
            wait(0)
            compare(knob.x, 2)

            // The knob slides rather than jumping: the change of isChecked leaves it where it
            // was until the animation moves it (on a loaded machine a frame can take longer than
            // the 300 ms slide, so the places on the way are not checked).
            sw.isChecked = true
            compare(track.groupName, "switch_on_bg")
            compare(knob.x, 2)
            tryCompare(knob, "x", data.onX, 2000)
            sw.isChecked = false
            compare(knob.x, data.onX)
            tryCompare(knob, "x", 2, 2000)
        }

        function test_linkColours_data() {
            return [
                { tag: "Light", theme: "Light", normal: "#080e1c", hovered: "#0a84ff", pressed: "#0066cd" },
                { tag: "Dark", theme: "Dark", normal: "#c99dff", hovered: "#7df0ff", pressed: "#00a2b8" },
                { tag: "none", theme: "", normal: "#080e1c", hovered: "#0a84ff", pressed: "#0066cd" },
            ]
        }

        function test_linkColours(data) {
            TThemeManager.appTheme = data.theme
            const link = createTemporaryObject(linkComponent, root)
            const activated = spy(link, "linkActivated")
            compare(String(link.linkColor), data.normal)
            const onLink = link.width - 4
            mouseMove(link, onLink, link.height / 2)
            tryCompare(link, "hoveredLink", "https://example.org/")
            compare(String(link.linkColor), data.hovered)
            mousePress(link, onLink, link.height / 2)
            compare(String(link.linkColor), data.pressed)
            mouseRelease(link, onLink, link.height / 2)
            compare(String(link.linkColor), data.hovered)
            compare(activated.count, 1)
            compare(activated.signalArguments[0][0], "https://example.org/")

            mouseMove(root, 500, 350)
            tryCompare(link, "hoveredLink", "")
            compare(String(link.linkColor), data.normal)
            mouseClick(link, 3, link.height / 2)
            compare(link.hoveredLink, "")
            compare(activated.count, 1, "a click on the plain text activates nothing")
            TThemeManager.appTheme = "Light"
        }

        function test_linkFollowsThemeLive() {
            TThemeManager.appTheme = "Light"
            const link = createTemporaryObject(linkComponent, root)
            compare(String(link.linkColor), "#080e1c")
            TThemeManager.appTheme = "Dark"
            compare(String(link.linkColor), "#c99dff")
            TThemeManager.appTheme = "Light"
        }
    }
}
