import QtQuick
import QtQuick.Controls
import QtTest
import Toou2D
import VelRecorderUtilsUI

// Widgets built from the primitives: the drawn button's width and opacity, the check box's
// group, the slider's handle at the ends, the progress bars and the popup's dimming.
Item {
    id: root
    width: 900
    height: 600

    T2DWorld {
        appThemePaths: ["qrc:/VelRecorderUtilsUI/themes/", "qrc:/widgets-fixtures/themes/"]
        appStartupTheme: "Light"
    }

    Component { id: spyComponent; SignalSpy {} }
    Component { id: buttonComponent; EDrawButton { x: 20; y: 20; height: 32 } }
    Component { id: checkComponent; ECheckBox { x: 20; y: 100; width: 16; height: 16 } }
    Component { id: animCheckComponent; ECheckBoxAnim { x: 60; y: 100; width: 20; height: 20 } }
    Component { id: sliderComponent; CSlider { x: 20; y: 150; width: 200; height: 20 } }
    Component { id: progressComponent; CProgressBar { x: 20; y: 200; width: 216; height: 12 } }
    Component { id: circleComponent; ECircleProgressBar { x: 300; y: 200; width: 40; height: 40 } }
    Component {
        id: popupComponent
        EPopup {
            x: 100; y: 100; width: 200; height: 100
            modal: true
            animationTime: 0
        }
    }

    TestCase {
        name: "WidgetComposites"
        when: windowShown

        function test_drawButtonWidth_data() {
            return [
                { tag: "defaults, no text", props: {}, extra: 40 },
                { tag: "text", props: { buttonText: "Export" }, extra: 40, text: true },
                { tag: "minimum wins", props: { buttonText: "A", minWidth: 200 }, width: 200 },
                { tag: "icon 16 and gap 6", props: { buttonText: "Export", iconWidth: 16, iconHeight: 16, iconTextGap: 6 },
                  extra: 62, text: true },
                { tag: "icon without width still counts its gap", props: { buttonText: "Export", iconTextGap: 10 },
                  extra: 50, text: true },
            ]
        }

        function test_drawButtonWidth(data) {
            const button = createTemporaryObject(buttonComponent, root, data.props)
            const label = findChild(button, "row").children[1]
            if (data.width !== undefined)
                compare(button.width, data.width)
            else
                compare(button.width, (data.text ? label.contentWidth : 0) + data.extra)
        }

        function test_drawButtonOpacityByState() {
            const button = createTemporaryObject(buttonComponent, root, {
                buttonText: "Go", normalPpacity: 0.9, hoverPpacity: 0.8, pressPpacity: 0.7, disablePpacity: 0.4 })
            const content = findChild(button, "content")
            compare(content.opacity, 1, "empty state before the shape's deferred start")
            tryCompare(content, "opacity", 0.9)
            const entered = createTemporaryObject(spyComponent, root, { target: button, signalName: "entered" })
            mouseMove(button, 10, 10)
            compare(entered.count, 1)
            compare(content.opacity, 0.8)
            mousePress(button, 10, 10)
            compare(content.opacity, 0.7)
            mouseRelease(button, 10, 10)
            compare(content.opacity, 0.8)
            mouseMove(root, 800, 500)
            compare(content.opacity, 0.9)
            button.enabled = false
            compare(content.opacity, 0.4)
        }

        function test_checkBoxGroup_data() {
            return [
                { tag: "unchecked", checked: false, half: false, group: "checkbox_no_checked" },
                { tag: "checked", checked: true, half: false, group: "checkbox_has_checked" },
                { tag: "half", checked: false, half: true, group: "checkbox_half_checked" },
                { tag: "half wins", checked: true, half: true, group: "checkbox_half_checked" },
            ]
        }

        function test_checkBoxGroup(data) {
            const box = createTemporaryObject(checkComponent, root, { checked: data.checked, half: data.half })
            const image = findChild(box, "image")
            compare(image.groupName, data.group)
            tryCompare(image, "status", Image.Ready)
            const clicks = createTemporaryObject(spyComponent, root, { target: box, signalName: "clicked" })
            mouseClick(image, 2, 2)
            compare(clicks.count, 1)
            compare(box.checked, data.checked, "the owner flips it")
            box.forbidden = true
            mouseClick(image, 2, 2)
            compare(clicks.count, 1, "a forbidden box reports nothing")
        }

        function test_animCheckBoxCover() {
            const box = createTemporaryObject(animCheckComponent, root)
            const cover = findChild(box, "cover")
            box.choose()
            compare(cover.groupName, "anim_checkbox_select_cover")
            tryCompare(cover, "scale", 0.5)
            box.choose()  // no change, no animation
            compare(cover.scale, 0.5)
            box.unchoose()
            tryCompare(cover, "scale", 1)
            const clicks = createTemporaryObject(spyComponent, root, { target: box, signalName: "clicked" })
            mouseClick(box, 10, 10)
            compare(clicks.count, 1, "one click, one signal")
        }

        function test_sliderHandleAtTheEnds_data() {
            return [
                { tag: "start", value: 0, offset: 1 },
                { tag: "middle", value: 50, offset: 0 },
                { tag: "end", value: 100, offset: -1 },
            ]
        }

        function test_sliderHandleAtTheEnds(data) {
            const slider = createTemporaryObject(sliderComponent, root, { value: data.value })
            const handle = slider.handleRect
            compare(slider.handleOffsetRate, data.offset)
            compare(handle.radius, 4.5)
            compare(handle.x, slider.visualPosition * 200 - 4.5 + 4.5 / 2 * data.offset)
            compare(handle.scale, 1)
            mouseMove(slider, 100, 10)
            tryCompare(handle, "scale", 1.3)
        }

        function test_progressFill_data() {
            return [
                { tag: "empty", value: 0, width: 0 },
                { tag: "half", value: 50, width: 100 },
                { tag: "full", value: 100, width: 200 },
            ]
        }

        function test_progressFill(data) {
            const bar = createTemporaryObject(progressComponent, root, { value: data.value })
            compare(bar.background.children[0].width, data.width)
        }

        function test_circleRepaintsOnItsTick() {
            const circle = createTemporaryObject(circleComponent, root)
            const canvas = findChild(circle, "canvas")
            const painted = createTemporaryObject(spyComponent, root, { target: canvas, signalName: "progressChanged" })
            circle.progress = 0.25
            compare(canvas.progress, 0, "not before the next tick")
            painted.wait(2000)
            compare(canvas.progress, 0.25)
            waitForRendering(circle)
            const image = grabImage(root)
            // Twelve o'clock to three o'clock: the bar's colour at the top and right of the ring,
            // the background ring's at the bottom and left (antialiased: the nearer colour counts).
            const bar = Qt.color("#c99dff"), ring = Qt.color("#3f4553")
            const nearer = (c) => {
                const d = (a, b) => Math.abs(a.r - b.r) + Math.abs(a.g - b.g) + Math.abs(a.b - b.b)
                return d(c, bar) < d(c, ring) ? "bar" : "ring"
            }
            compare(nearer(image.pixel(circle.x + 20, circle.y + 2)), "bar")
            compare(nearer(image.pixel(circle.x + 38, circle.y + 20)), "bar")
            compare(nearer(image.pixel(circle.x + 20, circle.y + 38)), "ring")
            compare(nearer(image.pixel(circle.x + 2, circle.y + 20)), "ring")
        }

        function test_popupDimming_data() {
            return [
                { tag: "part of the window", w: 600, h: 400, dimW: 600, dimH: 400 },
                { tag: "full width", w: 0, h: 400, dimW: 900, dimH: 400 },
                { tag: "whole window", w: 0, h: 0, dimW: 900, dimH: 600 },
            ]
        }

        function test_popupDimming(data) {
            const popup = createTemporaryObject(popupComponent, root, { widthModalBg: data.w, heightModalBg: data.h })
            popup.open()
            tryCompare(popup, "opened", true)
            const dim = findChild(root.Overlay.overlay, "modalDim")
            verify(dim, "dimming rectangle")
            compare(dim.width, data.dimW)
            compare(dim.height, data.dimH)
            compare(dim.radius, 12)
            tryCompare(dim, "opacity", 1)
            popup.close()
            tryCompare(dim, "opacity", 0)
        }
    }
}
