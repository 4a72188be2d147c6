import QtQuick
import QtQuick.Controls.Basic as Basic
import QtTest
import VelRecorderUtilsUI

// NaroComboBox with its popup and entries, NaroScrollBar's fading, NaroStackView.
Item {
    id: root
    width: 600
    height: 500

    Component {
        id: comboComponent
        NaroComboBox { x: 50; y: 20; width: 200; model: ["Best", "High", "Medium", "Low"] }
    }
    Component {
        id: listComponent
        NaroListView {
            x: 300; y: 20; width: 200; height: 200
            model: 50
            delegate: Rectangle { width: 200; height: 30; color: index % 2 ? "#DDDDDD" : "#BBBBBB" }
        }
    }
    Component {
        id: barComponent
        NaroScrollBar { orientation: Qt.Vertical; width: 6 }
    }
    Component {
        id: stackComponent
        NaroStackView { width: 200; height: 100 }
    }
    Component {
        id: pageComponent
        Rectangle { color: "red" }
    }

    TestCase {
        name: "Views"
        when: windowShown

        function create(component, properties) {
            const item = createTemporaryObject(component, root, properties || {})
            verify(item)
            return item
        }

        function openPopup(combo) {
            combo.popup.open()
            tryVerify(() => combo.popup.opened)
            // Entries take clicks from their second event-loop turn on.
            wait(0)
            return combo.popup
        }

        function test_popup_height_data() {
            return [
                { tag: "four", count: 4, windowHeight: 500, height: 152, scrolls: false },
                { tag: "eleven", count: 11, windowHeight: 500, height: 300, scrolls: true },
                { tag: "low window", count: 11, windowHeight: 300, height: 276, scrolls: true },
            ]
        }

        function test_popup_height(data) {
            const saved = root.Window.window.height
            root.Window.window.height = data.windowHeight
            tryCompare(root.Window, "height", data.windowHeight)
            const list = []
            for (let i = 0; i < data.count; ++i)
                list.push(i + "S")
            const combo = create(comboComponent, { model: list })
            const popup = openPopup(combo)
            compare(popup.height, data.height)
            // A popup that does not fit below the field is moved up by the template.
            if (data.windowHeight === 500)
                compare(popup.y, combo.height + 2)
            compare(popup.contentItem.contentHeight > popup.contentItem.height, data.scrolls)
            popup.close()
            tryVerify(() => !popup.visible)
            root.Window.window.height = saved
        }

        function test_popup_width_data() {
            return [
                { tag: "layer", layer: true, width: 200, popupWidth: 216, x: -8 },
                { tag: "no layer", layer: false, width: 200, popupWidth: 200, x: 0 },
                { tag: "narrow", layer: true, width: 30, popupWidth: 60, x: -8 },
            ]
        }

        function test_popup_width(data) {
            NaroTheme.layerEnable = data.layer
            const combo = create(comboComponent, { width: data.width })
            const popup = openPopup(combo)
            compare(popup.width, data.popupWidth)
            compare(popup.x, data.x)
            popup.close()
            tryVerify(() => !popup.visible)
            NaroTheme.layerEnable = true
        }

        function test_arrow_turns_while_open_data() {
            return [ { tag: "entry click" }, { tag: "escape" }, { tag: "press outside" } ]
        }

        function test_arrow_turns_while_open(data) {
            const combo = create(comboComponent)
            compare(combo.indicator.rotation, 0)
            mouseClick(combo)
            tryVerify(() => combo.popup.opened)
            compare(combo.indicator.rotation, 180)
            wait(0)
            if (data.tag === "entry click") {
                const list = combo.popup.contentItem
                mouseClick(list.itemAtIndex(2))
            } else if (data.tag === "escape") {
                keyClick(Qt.Key_Escape)
            } else {
                mousePress(root, 590, 490)
                mouseRelease(root, 590, 490)
            }
            tryVerify(() => !combo.popup.visible)
            compare(combo.indicator.rotation, 0)
        }

        function test_entry_click_selects() {
            const combo = create(comboComponent, { currentIndex: 0 })
            const spy = signalSpy.createObject(root, { target: combo, signalName: "activated" })
            const popup = openPopup(combo)
            const list = popup.contentItem
            verify(list.itemAtIndex(0).customChecked)
            verify(!list.itemAtIndex(2).customChecked)
            compare(list.itemAtIndex(0).height, 32)
            mouseClick(list.itemAtIndex(2))
            compare(combo.currentIndex, 2)
            compare(combo.currentText, "Medium")
            compare(spy.count, 1)
            tryVerify(() => !popup.visible)
            openPopup(combo)
            verify(list.itemAtIndex(2).customChecked)
            verify(!list.itemAtIndex(0).customChecked)
            // The check-mark glyph in blue on the current entry only.
            const mark = list.itemAtIndex(2).contentItem.children[0]
            compare(mark.text, "\ue606")
            compare(mark.color, Qt.color(NaroTheme.blueColor))
            compare(list.itemAtIndex(1).contentItem.children[0].text, "")
            popup.close()
            tryVerify(() => !popup.visible)
            spy.destroy()
        }

        function test_keys_step_while_closed() {
            const combo = create(comboComponent, { currentIndex: 1 })
            combo.forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(combo.currentIndex, 2)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            compare(combo.currentIndex, 0)
            verify(!combo.popup.visible)
        }

        function test_text_position_and_paddings() {
            const combo = create(comboComponent)
            const text = combo.contentItem
            compare(combo.leftPadding + text.leftPadding, 16)
            compare(combo.rightPadding, 24)
            verify(!text.enabled)
            combo.arrowVisible = false
            compare(combo.rightPadding, 8)
            combo.editable = true
            verify(text.enabled)
            compare(text.leftPadding, 2)
            combo.enabled = false
            compare(combo.indicator.color, Qt.color(NaroTheme.contrastMediumLowColor))
        }

        function test_fill_in_dark_too() {
            NaroTheme.currentTheme = 0
            const combo = create(comboComponent)
            mouseMove(root, 1, 1)
            compare(combo.background.color, Qt.color(NaroTheme.backgroundHighColor))
            mouseMove(combo, 10, 10)
            tryCompare(combo.background, "color", Qt.color("#FFE9EFFB"))
            compare(combo.background.border.color, Qt.color(NaroTheme.borderLowColor))
            NaroTheme.currentTheme = 1
        }

        function test_scroll_bar_fades_after_flick() {
            const list = create(listComponent)
            let scrollBar = null
            for (let i = 0; i < list.children.length; ++i)
                if (list.children[i].itemSize !== undefined)
                    scrollBar = list.children[i]
            verify(scrollBar)
            compare(scrollBar.contentItem.opacity, 0)
            compare(scrollBar.minimumSize, 0.1)
            list.flick(0, -2000)
            tryVerify(() => scrollBar.contentItem.opacity === 1, 2000)
            tryVerify(() => !list.moving, 5000)
            const stopped = Date.now()
            // Fully shown for 2450 ms after the view stops, then gone 250 ms later.
            wait(1800)
            compare(scrollBar.contentItem.opacity, 1)
            tryCompare(scrollBar.contentItem, "opacity", 0, 4000)
            verify(Date.now() - stopped >= 2450)
        }

        function test_scroll_bar_policies() {
            const bar = create(barComponent, { height: 40, policy: Basic.ScrollBar.AlwaysOff })
            verify(!bar.visible)
            bar.policy = Basic.ScrollBar.AsNeeded
            verify(bar.visible)
            compare(bar.minimumSize, 0.15)
            bar.height = 400
            compare(bar.minimumSize, 0.1)
            compare(bar.contentItem.color, Qt.color("#2B343B"))
            bar.size = 1.0
            bar.active = true
            wait(300)
            compare(bar.contentItem.opacity, 0)
            bar.active = false
            bar.pressed = true
            compare(bar.contentItem.color, Qt.color("#475159"))
            bar.pressed = false
            bar.policy = Basic.ScrollBar.AlwaysOn
            tryCompare(bar.contentItem, "opacity", 1, 1000)
        }

        function test_stack_replaces_at_once() {
            const stack = create(stackComponent)
            stack.push(pageComponent)
            const first = stack.currentItem
            stack.replace(pageComponent, { color: "blue" })
            verify(!stack.busy)
            verify(stack.currentItem !== first)
            compare(stack.currentItem.x, 0)
            compare(stack.currentItem.opacity, 1)
        }
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
