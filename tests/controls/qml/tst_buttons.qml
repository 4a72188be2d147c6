import QtQuick
import QtTest
import VelRecorderUtilsUI

// NaroButton's input guard and looks, NaroIconButton, NaroFontButton, IconTipButton and
// GradientButton.
Item {
    id: root
    width: 600
    height: 400

    Component {
        id: buttonComponent
        NaroButton { x: 100; y: 100; text: "Button" }
    }
    Component {
        id: boundButtonComponent
        // A screen's own binding, which a look overrides while active.
        NaroButton { x: 100; y: 100; backgroundColor: hovered ? "#123456" : "#654321" }
    }
    Component {
        id: iconButtonComponent
        NaroIconButton { x: 100; y: 100; width: 120; height: 32; text: "Folder"; fontIcon: "\ue62b" }
    }
    Component {
        id: fontButtonComponent
        NaroFontButton { x: 100; y: 100 }
    }
    Component {
        id: tipButtonComponent
        IconTipButton { x: 200; y: 200; toolTipText: "Settings" }
    }
    Component {
        id: gradientComponent
        GradientButton { x: 100; y: 100 }
    }

    TestCase {
        name: "Buttons"
        when: windowShown

        function create(component, properties) {
            const item = createTemporaryObject(component, root, properties || {})
            verify(item)
            return item
        }

        // Created and given a turn of the event loop, so the guard is down.
        function ready(component, properties) {
            const item = create(component, properties)
            wait(0)
            if (item.__componentCompleted !== undefined)
                verify(item.__componentCompleted)
            return item
        }

        function test_guard_blocks_the_creation_turn() {
            failOnWarning(/.*/)
            ignoreWarning(/NaroButton: Event blocked - component not safe \(pressed\)/)
            ignoreWarning(/NaroButton: Click blocked - component not safe/)
            const button = create(buttonComponent)
            const spy = signalSpy.createObject(root, { target: button, signalName: "clicked" })
            verify(!button.__componentCompleted)
            mouseMove(button, 5, 5)
            // Hover reaches the button through the guard.
            tryVerify(() => button.hovered)
            compare(button.backgroundColor, NaroTheme.aideLowColor)
            mouseClick(button)
            compare(spy.count, 0)
            verify(!button.pressed)

            wait(0)
            verify(button.__componentCompleted)
            mouseClick(button)
            compare(spy.count, 1)
            spy.destroy()
        }

        function test_guard_blocks_double_click() {
            ignoreWarning(/NaroButton: Event blocked - component not safe \(pressed\)/)
            ignoreWarning(/NaroButton: Event blocked - component not safe \(pressed\)/)
            ignoreWarning(/NaroButton: Click blocked - component not safe/)
            ignoreWarning(/NaroButton: Double-click blocked - component not safe/)
            const button = create(buttonComponent)
            const spy = signalSpy.createObject(root, { target: button, signalName: "doubleClicked" })
            mouseDoubleClickSequence(button)
            compare(spy.count, 0)
            spy.destroy()
        }

        function test_looks_data() {
            const t = NaroTheme
            return [
                { tag: "base rest", look: "", bg: () => t.aideAltMediumColor, fg: () => t.textColor, bgOpacity: 1, textOpacity: 1, opacity: 1 },
                { tag: "base hovered", look: "", hover: true, bg: () => t.aideLowColor, fg: () => t.textColor },
                { tag: "base pressed keeps text", look: "", down: true, bg: () => t.aideLowColor, fg: () => t.textColor },
                { tag: "base checked", look: "", checked: true, bg: () => t.aideLowColor, fg: () => t.textColor },
                { tag: "base disabled", look: "", disabled: true, bg: () => t.aideAltMediumColor, fg: () => t.textAltHighColor, bgOpacity: 0.8, textOpacity: 0.3, opacity: 1 },
                { tag: "Default is base", look: "Default", hover: true, bg: () => t.aideLowColor, fg: () => t.textColor },
                { tag: "Confirm rest", look: "Confirm", bg: () => t.mainColorHigh, fg: () => "#FFFFFF" },
                { tag: "Confirm hovered", look: "Confirm", hover: true, bg: () => t.mainColor, fg: () => "#FFFFFF" },
                { tag: "Confirm disabled", look: "Confirm", disabled: true, bg: () => t.mainColorHigh, fg: () => "#FFFFFF", bgOpacity: 1, textOpacity: 1, opacity: 0.3 },
                { tag: "Advanced rest", look: "Advanced", bg: () => t.purpleColorLow, fg: () => t.purpleColor },
                { tag: "Advanced hovered", look: "Advanced", hover: true, bg: () => t.purpleColorHigh, fg: () => t.textColor },
                { tag: "Advanced disabled", look: "Advanced", disabled: true, bg: () => "transparent", fg: () => t.purpleColor },
                { tag: "warning rest", look: "warning", bg: () => t.redColor, fg: () => t.textColor },
                { tag: "warning hovered", look: "warning", hover: true, bg: () => "#FF6161", fg: () => t.textColor },
                { tag: "warning checked hovered", look: "warning", hover: true, checked: true, bg: () => "#FF2E2E", fg: () => t.textColor },
                { tag: "warning disabled", look: "warning", disabled: true, bg: () => "#66FF4848", fg: () => t.contrastMediumHighColor },
                { tag: "Border rest", look: "Border", bg: () => "transparent", fg: () => t.purpleColor, border: () => t.purpleColor },
                { tag: "Border hovered", look: "Border", hover: true, bg: () => t.purpleColorLow, fg: () => t.purpleColor, border: () => t.purpleColor },
                { tag: "Border down", look: "Border", down: true, bg: () => t.purpleColorLow, fg: () => t.purpleColor, border: () => t.purpleColorHigh },
                { tag: "Border disabled", look: "Border", disabled: true, bg: () => t.contrastMediumLowColor, fg: () => t.contrastMediumHighColor, border: () => t.borderColor },
            ]
        }

        function test_looks(data) {
            for (const theme of [1, 0]) {
                NaroTheme.currentTheme = theme
                const button = ready(buttonComponent, { state: data.look, checkable: !!data.checked,
                                                        checked: !!data.checked, enabled: !data.disabled })
                if (data.down)
                    button.down = true
                if (data.hover) {
                    mouseMove(button, 5, 5)
                    tryVerify(() => button.hovered)
                } else {
                    mouseMove(root, 1, 1)
                }
                compare(button.backgroundColor, Qt.color(data.bg()), "fill, theme " + theme)
                compare(button.color, Qt.color(data.fg()), "text, theme " + theme)
                compare(button.background.color, button.backgroundColor)
                compare(button.contentItem.color, button.color)
                if (data.bgOpacity !== undefined) {
                    compare(button.background.opacity, data.bgOpacity)
                    compare(button.contentItem.opacity, data.textOpacity)
                    compare(button.opacity, data.opacity)
                }
                if (data.border) {
                    compare(button.borderWidth, 1)
                    compare(button.borderColor, Qt.color(data.border()))
                } else {
                    compare(button.borderWidth, 0)
                }
            }
            NaroTheme.currentTheme = 1
        }

        function test_look_overrides_screen_binding() {
            const button = ready(boundButtonComponent)
            mouseMove(root, 1, 1)
            compare(button.backgroundColor, Qt.color("#654321"))
            button.state = "Confirm"
            compare(button.backgroundColor, Qt.color(NaroTheme.mainColorHigh))
            button.state = ""
            compare(button.backgroundColor, Qt.color("#654321"))
            mouseMove(button, 5, 5)
            tryCompare(button, "backgroundColor", Qt.color("#123456"))
        }

        function test_flat_and_default_size() {
            const button = ready(buttonComponent, { text: "", flat: true })
            compare(button.width, 32)
            compare(button.height, 32)
            verify(button.background.visible)
            compare(button.background.color, Qt.color(NaroTheme.aideAltMediumColor))
            button.text = "A much longer caption"
            compare(button.width, button.contentItem.implicitWidth + 16)
        }

        function test_icon_button() {
            const button = ready(iconButtonComponent, { state: "HomeLeftButton" })
            mouseMove(button, 5, 5)
            tryVerify(() => button.hovered)
            compare(button.backgroundColor, Qt.color("#0AFFFFFF"))
            button.checkable = true
            button.checked = true
            compare(button.backgroundColor, Qt.color(NaroTheme.contrastMediumLowColor))
            button.state = ""
            button.enabled = false
            compare(button.textColor, Qt.color(NaroTheme.systemAltMediumColor))
            compare(button.fontIconText.color, Qt.color(NaroTheme.systemAltMediumColor))
            compare(button.contentItem.opacity, 1)
            compare(button.background.opacity, 0.8)
            // Glyph, picture (none) and text in a row inside the paddings.
            compare(button.contentItem.x, 12)
            verify(button.fontIconText.visible)
            verify(button.fontIconText.x < button.contentItem.children[2].x)
        }

        // NaroButton's looks reach only the background of a NaroIconButton; its own two looks
        // also colour the label and glyph, which never dim when disabled.
        function test_icon_button_looks_data() {
            const t = NaroTheme
            return [
                { tag: "base rest", look: "", bg: () => "transparent", fg: () => t.textColor },
                { tag: "base hovered", look: "", hover: true, bg: () => t.contrastMediumLowColor, fg: () => t.textColor },
                { tag: "base disabled", look: "", disabled: true, bg: () => "transparent", fg: () => t.systemAltMediumColor, bgOpacity: 0.8 },
                { tag: "Advanced rest", look: "Advanced", bg: () => t.purpleColorLow, fg: () => t.textColor },
                { tag: "Advanced hovered", look: "Advanced", hover: true, bg: () => t.purpleColorHigh, fg: () => t.textColor },
                { tag: "Advanced disabled", look: "Advanced", disabled: true, bg: () => "transparent", fg: () => t.systemAltMediumColor, bgOpacity: 0.8 },
                { tag: "Border rest", look: "Border", bg: () => "transparent", fg: () => t.textColor, border: () => t.purpleColor },
                { tag: "Border hovered", look: "Border", hover: true, bg: () => t.purpleColorLow, fg: () => t.textColor, border: () => t.purpleColor },
                { tag: "Border down", look: "Border", down: true, bg: () => t.purpleColorLow, fg: () => t.textColor, border: () => t.purpleColorHigh },
                { tag: "Border disabled", look: "Border", disabled: true, bg: () => t.contrastMediumLowColor, fg: () => t.systemAltMediumColor, border: () => t.borderColor },
                { tag: "Confirm disabled", look: "Confirm", disabled: true, bg: () => t.mainColorHigh, fg: () => t.systemAltMediumColor, bgOpacity: 1, opacity: 0.3 },
                { tag: "HomeLeftButton hovered", look: "HomeLeftButton", hover: true, bg: () => "#0AFFFFFF", fg: () => t.textColor },
                { tag: "HomeLeftButton checked hovered", look: "HomeLeftButton", hover: true, checked: true, bg: () => t.contrastMediumLowColor, fg: () => t.textColor },
                { tag: "HomeLeftButton down", look: "HomeLeftButton", down: true, bg: () => "transparent", fg: () => t.contrastAltColor },
                { tag: "HomeLeftButton disabled", look: "HomeLeftButton", disabled: true, bg: () => "transparent", fg: () => t.textColor },
                { tag: "purple rest", look: "purple", bg: () => t.purpleColorHigh, fg: () => t.textColor },
                { tag: "purple hovered", look: "purple", hover: true, bg: () => t.purpleColor, fg: () => t.textColor },
                { tag: "purple down", look: "purple", down: true, bg: () => t.purpleColorHigh2, fg: () => t.contrastAltColor },
                { tag: "purple disabled", look: "purple", disabled: true, bg: () => t.textAltColor, fg: () => t.textColor, bgOpacity: 0.8 },
            ]
        }

        function test_icon_button_looks(data) {
            for (const theme of [1, 0]) {
                NaroTheme.currentTheme = theme
                const button = ready(iconButtonComponent, { state: data.look, checkable: !!data.checked,
                                                            checked: !!data.checked, enabled: !data.disabled })
                if (data.down)
                    button.down = true
                if (data.hover) {
                    mouseMove(button, 5, 5)
                    tryVerify(() => button.hovered)
                } else {
                    mouseMove(root, 1, 1)
                }
                const where = ", theme " + theme
                compare(button.backgroundColor, Qt.color(data.bg()), "fill" + where)
                compare(button.background.color, button.backgroundColor, "drawn fill" + where)
                compare(button.textColor, Qt.color(data.fg()), "text" + where)
                compare(button.contentItem.children[2].color, button.textColor, "label" + where)
                compare(button.fontIconText.color, button.textColor, "glyph" + where)
                compare(button.contentItem.opacity, 1, "content opacity" + where)
                compare(button.background.border.width, data.border ? 1 : 0, "border" + where)
                if (data.border)
                    compare(button.background.border.color, Qt.color(data.border()), "border colour" + where)
                if (data.bgOpacity !== undefined)
                    compare(button.background.opacity, data.bgOpacity, "fill opacity" + where)
                compare(button.opacity, data.opacity !== undefined ? data.opacity : 1, "opacity" + where)
            }
            NaroTheme.currentTheme = 1
        }

        function test_font_button_sizes_data() {
            return [
                { tag: "defaults", props: {}, box: 32, width: 32, height: 32, glyph: 28 },
                { tag: "no margins", props: { addMargins: false, fontSize: 40 }, box: 40, width: 40, height: 40, glyph: 40 },
                { tag: "set box", props: { iconBackgourndSize: 28, fontSize: 20 }, box: 28, width: 28, height: 28, glyph: 20 },
                { tag: "caption", props: { fontSize: 40, addMargins: false, text: "Pause" }, box: 40, height: 32, glyph: 40 },
            ]
        }

        function test_font_button_sizes(data) {
            const button = create(fontButtonComponent, data.props)
            compare(button.implicitHeight, data.height)
            if (data.width !== undefined)
                compare(button.implicitWidth, data.width)
            compare(button.button.width, data.box)
            compare(button.button.height, data.box)
            compare(button.button.contentItem.font.pixelSize, data.glyph)
            compare(button.fontText, "\ue6af")
        }

        function test_font_button_colours() {
            const button = ready(fontButtonComponent, { checkable: true, checked: true })
            mouseMove(root, 1, 1)
            compare(button.backgroundColor, Qt.color(NaroTheme.aideLowColor))
            compare(button.color, Qt.color(NaroTheme.purpleColor))
            mouseMove(button, 5, 5)
            tryVerify(() => button.hovered)
            // Hover wins for the fill, checked for the glyph.
            compare(button.backgroundColor, Qt.color(NaroTheme.aideAltMediumColor))
            compare(button.color, Qt.color(NaroTheme.purpleColor))
            button.checked = false
            compare(button.color, Qt.color(NaroTheme.contrastAltHighColor))
            mousePress(button, 5, 5)
            compare(button.backgroundColor, Qt.color(NaroTheme.systemAltLowColor))
            mouseRelease(button, 5, 5)
        }

        function test_font_button_disabled() {
            const button = ready(fontButtonComponent, { text: "Caption", checkable: true, checked: true })
            const spy = signalSpy.createObject(root, { target: button, signalName: "clicked" })
            button.enabled = false
            mouseMove(button.button, 5, 5)
            wait(20)
            compare(button.backgroundColor, Qt.color(NaroTheme.aideLowColor))
            compare(button.button.opacity, 0.3)
            const caption = button.children[0].children[1]
            compare(caption.text, "Caption")
            compare(caption.opacity, 1)
            mouseClick(button.button)
            compare(spy.count, 0)
            button.enabled = true
            mouseClick(button.button)
            compare(spy.count, 1)
            spy.destroy()
        }

        function tooltipOf(button) {
            for (let i = 0; i < button.data.length; ++i) {
                const child = button.data[i]
                if (child.delay !== undefined && child.timeout !== undefined)
                    return child
            }
            return null
        }

        function test_tooltip_after_delay() {
            const button = ready(tipButtonComponent)
            const tip = tooltipOf(button)
            verify(tip)
            compare(tip.delay, 500)
            compare(tip.timeout, -1)
            mouseMove(button.button, 5, 5)
            wait(300)
            verify(!tip.opened)
            tryVerify(() => tip.opened, 3000)
            compare(tip.text, "Settings")
            compare(tip.y, -tip.height - 10)
            compare(tip.x, (button.width - tip.width) / 2)
            compare(tip.background.color, Qt.color(NaroTheme.aideAltMediumHightColor))
            // Pressing hides the tip at once.
            mousePress(button.button, 5, 5)
            tryVerify(() => !tip.visible)
            mouseRelease(button.button, 5, 5)
            mouseMove(root, 1, 1)
            tryVerify(() => !tip.visible)
        }

        function test_no_tooltip_data() {
            return [
                { tag: "disabled", props: { enabled: false } },
                { tag: "invalid", props: { toolTipValid: false } },
                { tag: "empty", props: { toolTipText: "" } },
            ]
        }

        function test_no_tooltip(data) {
            const button = ready(tipButtonComponent, data.props)
            const tip = tooltipOf(button)
            mouseMove(button.button, 5, 5)
            wait(800)
            verify(!tip.visible)
        }

        function test_tooltip_wraps_at_300() {
            const button = ready(tipButtonComponent, { toolTipText: "word ".repeat(100) })
            const tip = tooltipOf(button)
            mouseMove(button.button, 5, 5)
            tryVerify(() => tip.opened, 3000)
            // 300 px of text between the 8 px paddings.
            compare(tip.width, 316)
            verify(tip.height > 40)
            mouseMove(root, 1, 1)
        }

        function test_gradient_button_size() {
            const button = ready(gradientComponent)
            compare(button.width, 100)
            compare(button.height, 32)
            button.text = "A very long export caption that needs room"
            verify(button.width > 100, "width " + button.width + " content " + button.implicitContentWidth)
            compare(button.width, button.contentItem.implicitWidth)
        }

        function test_gradient_button_fade() {
            const button = ready(gradientComponent, { text: "Export" })
            const spy = signalSpy.createObject(root, { target: button, signalName: "clicked" })
            mouseMove(root, 1, 1)
            mouseMove(button, 10, 10)
            tryCompare(button.background, "opacity", 0.9, 2000)
            mouseMove(root, 1, 1)
            tryCompare(button.background, "opacity", 1.0, 2000)
            // Leaving half way reverses from the reached opacity.
            mouseMove(button, 10, 10)
            tryVerify(() => button.background.opacity < 0.97 && button.background.opacity > 0.9, 2000, "mid-fade")
            mouseMove(root, 1, 1)
            const reached = button.background.opacity
            wait(16)
            verify(button.background.opacity >= reached && button.background.opacity < 1.0)
            tryCompare(button.background, "opacity", 1.0, 2000)

            mouseClick(button)
            compare(spy.count, 1)
            mouseMove(root, 1, 1)
            tryCompare(button.background, "opacity", 1.0, 2000)
            button.enabled = false
            mouseMove(button, 10, 10)
            wait(250)
            compare(button.background.opacity, 1.0)
            mouseClick(button)
            compare(spy.count, 1)
            spy.destroy()
        }
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
