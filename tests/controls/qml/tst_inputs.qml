import QtQuick
import QtTest
import VelRecorderUtilsUI

// NaroTextField, NaroSlider, NaroCheckBox, NaroSwitch and MSwitch.
Item {
    id: root
    width: 600
    height: 400

    Component {
        id: fieldComponent
        NaroTextField { x: 50; y: 50; width: 200; placeholderText: "Placeholder" }
    }
    Component {
        id: sliderComponent
        NaroSlider { x: 50; y: 50; width: 200; height: 16 }
    }
    Component {
        id: checkComponent
        NaroCheckBox { x: 50; y: 50 }
    }
    Component {
        id: switchComponent
        NaroSwitch { x: 50; y: 50 }
    }
    Component {
        id: mswitchComponent
        MSwitch { x: 50; y: 50 }
    }

    TestCase {
        name: "Inputs"
        when: windowShown

        function create(component, properties) {
            const item = createTemporaryObject(component, root, properties || {})
            verify(item)
            return item
        }

        function test_field_border_data() {
            return [
                { tag: "disabled warning", enabled: false, warning: true, focus: true, hover: true, border: "borderColor" },
                { tag: "warning focused hovered", enabled: true, warning: true, focus: true, hover: true, border: "redColor" },
                { tag: "focused", enabled: true, warning: false, focus: true, hover: true, border: "mainColor" },
                { tag: "hovered", enabled: true, warning: false, focus: false, hover: true, border: "borderLowColor" },
                { tag: "rest", enabled: true, warning: false, focus: false, hover: false, border: "borderColor" },
            ]
        }

        function test_field_border(data) {
            const field = create(fieldComponent, { enabled: data.enabled, warning: data.warning })
            if (data.focus)
                field.forceActiveFocus()
            if (data.hover) {
                mouseMove(field, 20, 10)
                if (data.enabled)
                    tryVerify(() => field.hovered)
            } else {
                mouseMove(root, 1, 1)
            }
            compare(field.background.border.color, Qt.color(NaroTheme[data.border]))
            compare(field.background.color, Qt.color(NaroTheme.backgroundHighColor))
            compare(field.color, Qt.color(data.enabled ? NaroTheme.textColor : NaroTheme.contrastMediumHighColor))
        }

        function test_field_geometry_and_placeholder() {
            const field = create(fieldComponent)
            compare(field.implicitWidth, 60)
            compare(field.implicitHeight, 32)
            compare([field.leftPadding, field.topPadding, field.bottomPadding, field.rightPadding], [12, 7, 7, 8])
            field.padding = 2
            compare([field.topPadding, field.rightPadding], [-3, -2])
            field.padding = 12

            const placeholder = field.children[0]
            compare(placeholder.text, "Placeholder")
            compare(placeholder.color, Qt.color(NaroTheme.contrastAltLowColor))
            verify(placeholder.visible)
            field.forceActiveFocus()
            verify(placeholder.visible)
            field.horizontalAlignment = Text.AlignHCenter
            verify(!placeholder.visible)
            root.forceActiveFocus()
            verify(placeholder.visible)
            field.horizontalAlignment = Text.AlignLeft
            field.forceActiveFocus()
            keyClick(Qt.Key_A)
            compare(field.text, "a")
            verify(!placeholder.visible)
        }

        function test_field_mouse_selection() {
            const field = create(fieldComponent, { text: "select these words" })
            mouseDrag(field, 14, 16, 120, 0)
            verify(field.selectedText.length > 3, field.selectedText)
            compare(field.selectionColor, Qt.color(NaroTheme.purpleColorHigh))
        }

        function test_slider_handle_data() {
            return [
                { tag: "shown", autoHide: false, hover: false, press: false, visible: true, line: 4, handle: 10 },
                { tag: "shown hovered", autoHide: false, hover: true, press: false, visible: true, line: 4, handle: 14 },
                { tag: "auto hidden", autoHide: true, hover: false, press: false, visible: false, line: 2, handle: 10 },
                { tag: "auto pressed", autoHide: true, hover: false, press: true, visible: true, line: 4, handle: 10 },
                { tag: "auto hovered", autoHide: true, hover: true, press: false, visible: true, line: 4, handle: 14 },
            ]
        }

        function test_slider_handle(data) {
            const slider = create(sliderComponent, { autoHideHandle: data.autoHide, value: 50 })
            mouseMove(root, 1, 1)
            if (data.hover) {
                mouseMove(slider, 100, 8)
                tryVerify(() => slider.hovered)
            }
            if (data.press) {
                // Pressed but not hovered: the press is given by the template's flag.
                slider.pressed = true
            }
            compare(slider.handle.visible, data.visible)
            compare(slider.lineHight, data.line)
            compare(slider.handleWidth, data.handle)
            compare(slider.handle.width, data.handle)
            compare(slider.background.children[0].height, data.line)
            compare(slider.processColor, slider.handleColor)
            compare(slider.handleColor, Qt.color(data.hover ? NaroTheme.contrastAltHighColor : "#BBBEC0"))
            slider.pressed = false
        }

        function test_slider_blue() {
            const slider = create(sliderComponent, { state: "blue", value: 50 })
            mouseMove(root, 1, 1)
            compare(slider.lineHight, 6)
            compare(slider.handle.width, 14)
            compare(slider.handleColor, Qt.color(NaroTheme.mainColor))
            compare(slider.backgroundColor, Qt.color("#2B3443"))
            mouseMove(slider, 100, 8)
            tryCompare(slider.handle, "width", 16)
            slider.enabled = false
            compare(slider.handleColor, Qt.color(NaroTheme.systemAltColor))
            compare(slider.processColor, Qt.color(NaroTheme.systemAltColor))
        }

        function test_slider_ends_and_direction() {
            const slider = create(sliderComponent)
            mouseMove(root, 1, 1)
            const processed = slider.background.children[1]
            compare(processed.width, 0)
            compare(slider.handle.x, 0)
            slider.value = 100
            compare(processed.width, 200)
            compare(slider.handle.x + slider.handle.width, 200)
            slider.value = 25
            slider.LayoutMirroring.enabled = true
            // Handle from the right; the bars reflected, so the processed part is on the right.
            compare(slider.handle.x, 0.75 * (200 - slider.handle.width))
            const left = slider.background.mapToItem(slider, processed.x, 0).x
            const right = slider.background.mapToItem(slider, processed.x + processed.width, 0).x
            compare(Math.max(left, right), 200)
            compare(Math.abs(right - left), 50)
        }

        function test_slider_vertical() {
            const slider = create(sliderComponent, { orientation: Qt.Vertical, value: 25 })
            slider.width = undefined
            slider.height = undefined
            compare(slider.implicitWidth, 16)
            compare(slider.implicitHeight, 200)
            const processed = slider.background.children[1]
            compare(processed.height, 50)
            compare(processed.y, 150)
        }

        function test_slider_length_animation() {
            const slider = create(sliderComponent, { autoHideHandle: true, enableBehavior: true })
            mouseMove(root, 1, 1)
            const processed = slider.background.children[1]
            slider.value = 100
            wait(50)
            verify(processed.width > 0 && processed.width < 200, processed.width)
            tryCompare(processed, "width", 200, 2000)
            mouseMove(slider, 100, 8)
            tryVerify(() => slider.handle.visible)
            slider.value = 0
            compare(processed.width, 0)
        }

        function test_check_box_cycle() {
            const box = create(checkComponent, { text: "Option", tristate: true, checkState: Qt.PartiallyChecked })
            const indicator = box.indicator
            verify(indicator.partiallyChecked)
            compare(indicator.color, Qt.color(NaroTheme.blueColor))
            compare(indicator.border.width, 0)
            mouseClick(box)
            compare(box.checkState, Qt.Checked)
            verify(indicator.children[0].visible)
            mouseClick(box)
            compare(box.checkState, Qt.Unchecked)
            compare(indicator.border.width, 1)
            box.checkState = Qt.PartiallyChecked
            box.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(box.checkState, Qt.Checked)
            keyClick(Qt.Key_Space)
            compare(box.checkState, Qt.Unchecked)
        }

        function test_check_box_geometry() {
            const box = create(checkComponent)
            compare(box.implicitWidth, 36)
            compare(box.indicator.x, 10)
            box.text = "Text"
            compare(box.indicator.x, 6)
            compare(box.contentItem.leftPadding, 24)
            box.LayoutMirroring.enabled = true
            compare(box.indicator.x, box.width - 16 - 6)
            compare(box.contentItem.rightPadding, 24)
            box.enabled = false
            compare(box.contentItem.opacity, 0.2)
            box.checked = true
            compare(box.indicator.children[0].color, Qt.color(NaroTheme.contrastAltLowColor))
            compare(box.indicator.color, Qt.color(NaroTheme.blueColor))
        }

        function test_switch_geometry_and_colours() {
            const sw = create(switchComponent)
            compare(sw.implicitWidth, 54)
            compare(sw.indicator.x, 9)
            const knob = sw.indicator.children[1]
            const track = sw.indicator.children[0]
            compare(knob.x, 2)
            compare(track.color, Qt.color(NaroTheme.contrastMediumHighColor))
            sw.checked = true
            tryCompare(knob, "x", 18, 2000)
            compare(track.color, Qt.color(NaroTheme.blueColor))
            mousePress(sw)
            compare(track.color, Qt.color(NaroTheme.systemAltColor))
            mouseRelease(sw)
            verify(!sw.checked)
            compare(track.color, Qt.color(NaroTheme.contrastMediumHighColor))
            tryCompare(knob, "x", 2, 2000)
            sw.enabled = false
            sw.checked = true
            compare(track.color, Qt.color(NaroTheme.contrastMediumHighColor))
        }

        function test_switch_drag() {
            const sw = create(switchComponent)
            const knob = sw.indicator.children[1]
            const x0 = sw.indicator.x
            mousePress(sw, x0 + 4, 15)
            mouseMove(sw, x0 + 12, 15)
            mouseMove(sw, x0 + 18, 15)
            // Follows the pointer at once while pressed.
            verify(knob.x > 2 && knob.x < 18, knob.x)
            mouseMove(sw, x0 + 34, 15)
            mouseRelease(sw, x0 + 34, 15)
            verify(sw.checked)
            tryCompare(knob, "x", 18, 2000)
        }

        function test_mswitch() {
            const sw = create(mswitchComponent)
            const spy = signalSpy.createObject(root, { target: sw, signalName: "checkedChanged" })
            compare(sw.indicator.x, 2)
            mouseClick(sw)
            compare(spy.count, 1)
            wait(250)
            compare(sw.indicator.x, 2)
            sw.isChecked = true
            wait(100)
            verify(sw.indicator.x > 2 && sw.indicator.x < 18, sw.indicator.x)
            tryCompare(sw.indicator, "x", 18, 2000)
            tryCompare(sw.background, "color", Qt.color("#FF3B76FF"), 2000)
            mouseClick(sw)
            compare(spy.count, 2)
            compare(sw.indicator.x, 18)
            compare(sw.background.border.width, 0)
            sw.nocheckedBackgroundBorderColor = "#FFFFFFFF"
            compare(sw.background.border.width, 0)
            sw.checkedBackgroundBorderColor = "#FF00FF00"
            compare(sw.background.border.width, 1)
            sw.height = 21
            compare(sw.indicator.y, 2)
            spy.destroy()
        }
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
