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
        id: headedListComponent
        NaroListView {
            x: 300; y: 20; width: 200; height: 200
            model: 30
            header: Rectangle { width: 200; height: 20; z: 3; color: "#00FF00" }
            delegate: Rectangle { width: 200; height: index === 2 ? 50 : 30; color: "transparent" }
        }
    }
    Component {
        id: gridComponent
        NaroGridView {
            x: 20; y: 250; width: 200; height: 120
            cellWidth: 50; cellHeight: 40
            model: 60
            delegate: Rectangle { width: 50; height: 40; color: "#FF0000" }
        }
    }
    Component {
        id: flickNeighbourComponent
        // A scrolling view whose content is larger than the view, beside a checked menu row:
        // the content has the check mark's colour, so it hides the mark wherever it spills.
        Rectangle {
            property alias view: loader.item
            property alias viewComponent: loader.sourceComponent
            property alias menuRow: menuRow
            x: 20; y: 250; width: 300; height: 120
            color: "#FFFFFF"
            Loader { id: loader }
            NaroMenuItem { id: menuRow; x: 116; width: 150; text: "Menu row"; checkable: true; checked: true }
        }
    }
    Component {
        id: bigFlickable
        NaroFlickable {
            width: 100; height: 60
            contentWidth: 400; contentHeight: 300
            Rectangle { width: 400; height: 300; color: NaroTheme.blueColor }
        }
    }
    Component {
        id: bigGrid
        NaroGridView {
            width: 100; height: 60
            cellWidth: 50; cellHeight: 40
            model: 40
            delegate: Rectangle { width: 50; height: 40; color: NaroTheme.blueColor }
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

        function scrollBarOf(view) {
            for (let i = 0; i < view.children.length; ++i)
                if (view.children[i].itemSize !== undefined)
                    return view.children[i]
            return null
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

        function test_click_opens_and_closes() {
            const combo = create(comboComponent)
            waitForRendering(combo)
            mouseClick(combo)
            tryVerify(() => combo.popup.opened, 10000)
            wait(0)
            mouseClick(combo)
            tryVerify(() => !combo.popup.visible, 10000)
        }

        function test_arrow_turns_while_open_data() {
            return [ { tag: "entry click" }, { tag: "escape" }, { tag: "press outside" } ]
        }

        function test_arrow_turns_while_open(data) {
            const combo = create(comboComponent)
            compare(combo.indicator.rotation, 0)
            combo.forceActiveFocus()  // as a click would: Escape goes to the focused popup
            openPopup(combo)
            compare(combo.indicator.rotation, 180)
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
            const mark = findChild(list.itemAtIndex(2), "checkMark")
            compare(mark.text, "\ue606")
            compare(mark.color, Qt.color(NaroTheme.blueColor))
            compare(findChild(list.itemAtIndex(1), "checkMark").text, "")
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

        function test_right_to_left() {
            const combo = create(comboComponent, { currentIndex: 1 })
            combo.LayoutMirroring.enabled = true
            // The arrow at the left edge inside the padding, the text ending 16 px from the right.
            compare(combo.indicator.x, 8)
            compare(combo.leftPadding, 24)
            compare(combo.rightPadding, 8)
            const text = combo.contentItem
            compare(text.rightPadding, 8)
            compare(text.leftPadding, 0)
            compare(text.x + text.width, combo.width - 8)
            compare(text.effectiveHorizontalAlignment, TextInput.AlignRight)
            // Drawn: the glyphs end 16 px from the right edge, the arrow's ink lies left of them.
            waitForRendering(combo)
            const picture = grabImage(combo)
            const inkColumns = []
            for (let x = 0; x < combo.width; ++x) {
                for (let y = 8; y < combo.height - 8; ++y) {
                    const p = picture.pixel(x, y)
                    if (p.r < 0.5 && p.g < 0.5 && p.b < 0.5) {
                        inkColumns.push(x)
                        break
                    }
                }
            }
            verify(inkColumns.length > 0)
            const rightmost = inkColumns[inkColumns.length - 1]
            verify(rightmost <= combo.width - 16 && rightmost >= combo.width - 20, "text ink ends at " + rightmost)
            verify(inkColumns[0] >= 8 && inkColumns[0] < 24, "arrow ink starts at " + inkColumns[0])
        }

        function test_list_highlight_timing() {
            const list = create(headedListComponent)
            const highlight = list.highlightItem
            verify(highlight)
            compare(highlight.radius, 8)
            compare(highlight.color, Qt.color(NaroTheme.systemAltColor))
            list.currentIndex = 0
            tryCompare(highlight, "y", list.currentItem.y, 1000)
            const start = highlight.y
            const target = list.itemAtIndex(5).y
            const between = []
            const record = () => { if (highlight.y > start && highlight.y < target) between.push(highlight.y) }
            highlight.yChanged.connect(record)
            const started = Date.now()
            list.currentIndex = 5
            tryCompare(highlight, "y", target, 2000)
            const took = Date.now() - started
            highlight.yChanged.disconnect(record)
            // Glides over about 200 ms (frame timing may end it a frame early).
            verify(between.length > 0, "no step between " + start + " and " + target)
            verify(took >= 150, "moved in " + took + " ms")
            // A size change of the current item resizes the highlight at once.
            list.currentIndex = 2
            tryCompare(highlight, "y", list.currentItem.y, 2000)
            compare(highlight.height, 50)
            list.currentItem.height = 70
            tryCompare(highlight, "height", 70, 100)
            // The header stays over the entries while they scroll.
            list.contentY = list.originY + 300
            tryCompare(list.headerItem, "y", list.contentY, 1000)
        }

        function test_grid_scroll_bar_over_cells() {
            const grid = create(gridComponent)
            verify(!grid.synchronousDrag)
            const bar = scrollBarOf(grid)
            verify(bar)
            compare(bar.z, 2)
            verify(bar.size < 1)
            grid.flick(0, -800)
            tryCompare(bar.contentItem, "opacity", 1, 2000)
            tryVerify(() => !grid.moving, 5000)
            // The handle is drawn over the red cells; kept shown, as a slow grab may come late.
            bar.policy = Basic.ScrollBar.AlwaysOn
            tryCompare(bar.contentItem, "opacity", 1, 2000)
            waitForRendering(grid)
            const picture = grabImage(grid)
            const handle = bar.contentItem.mapToItem(grid, bar.contentItem.width / 2, bar.contentItem.height / 2)
            compare(picture.pixel(Math.floor(handle.x), Math.floor(handle.y)), Qt.color("#2B343B"))
            compare(picture.pixel(10, 10), Qt.color("#FF0000"))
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

        function test_views_clip_their_content_data() {
            return [ { tag: "flickable", view: bigFlickable }, { tag: "grid", view: bigGrid } ]
        }

        function test_views_clip_their_content(data) {
            const scene = create(flickNeighbourComponent, { viewComponent: data.view })
            tryVerify(() => scene.view !== null)
            waitForRendering(scene)
            const picture = grabImage(scene)
            const blue = Qt.color(NaroTheme.blueColor)
            const near = (p, c) => Math.abs(p.r - c.r) < 0.1 && Math.abs(p.g - c.g) < 0.1 && Math.abs(p.b - c.b) < 0.1
            // Inside the view the content shows, outside it the background.
            verify(near(picture.pixel(50, 30), blue))
            compare(picture.pixel(108, 30), Qt.color("#FFFFFF"))
            compare(picture.pixel(50, 70), Qt.color("#FFFFFF"))
            // The row's check-mark column: the blue mark on the row's own (clear) background.
            const row = scene.menuRow
            const column = row.contentItem.children[0]
            const origin = column.mapToItem(scene, 0, 0)
            let marked = 0
            let clear = 0
            for (let x = Math.floor(origin.x); x < origin.x + column.width; ++x) {
                for (let y = Math.floor(origin.y); y < origin.y + column.height; ++y) {
                    const p = picture.pixel(x, y)
                    if (near(p, blue))
                        ++marked
                    else if (near(p, Qt.color("#FFFFFF")))
                        ++clear
                }
            }
            verify(marked > 5, "mark pixels " + marked)
            verify(clear > column.width * column.height / 2, "clear pixels " + clear)
        }

        function test_scroll_bar_fades_after_flick() {
            const list = create(listComponent)
            const scrollBar = scrollBarOf(list)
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
