import QtQuick
import QtTest
import VelRecorderUtilsUI

// Look states of the M types and their built-in mouse area.
Item {
    id: root
    width: 400
    height: 300

    Component {
        id: rectangleComponent
        MRectangle { x: 50; y: 50; width: 100; height: 60 }
    }
    Component {
        id: textComponent
        MText { x: 50; y: 50; width: 100; height: 60; text: "caption" }
    }
    Component {
        id: imageComponent
        MImage { x: 50; y: 50; width: 100; height: 60; asynchronous: false }
    }
    Component {
        id: roundShapeComponent
        MRoundShape {
            x: 50; y: 50; width: 100; height: 60
            contentItem: Component { Rectangle { color: "red" } }
        }
    }
    Component {
        id: gradientComponent
        MLinearGradient { width: 100; height: 20 }
    }

    TestCase {
        name: "LookStates"
        when: windowShown

        function image(name) {
            return "file://" + fixtureDir + "/" + name + ".png"
        }

        function create(component, properties) {
            const item = createTemporaryObject(component, root, properties)
            verify(item)
            return item
        }

        // Every signal of an M item, in order, as names.
        function record(item) {
            const log = []
            for (const name of ["clicked", "entered", "exited", "pressed", "released", "pressAndHold", "positionChanged"]) {
                if (item[name] && item[name].connect)
                    item[name].connect(() => log.push(name))
            }
            return log
        }

        function test_rectangle_look_data() {
            const some = { normalBgColor: "#111111", hoverBgColor: "#222222", pressBgColor: "#333333",
                           disableBgColor: "#444444", normalBorderColor: "#AA0000",
                           disableBorderColor: "#00AA00", normalOpacity: 0.9, hoverOpacity: 0.8,
                           pressOpacity: 0.7, disableOpacity: 0.6 }
            return [
                { tag: "normal", props: some, state: "normal", enabled: true, color: "#111111", border: "#AA0000", opacity: 0.9 },
                { tag: "hover", props: some, state: "hover", enabled: true, color: "#222222", border: "#AA0000", opacity: 0.8 },
                { tag: "press", props: some, state: "press", enabled: true, color: "#333333", border: "#AA0000", opacity: 0.7 },
                { tag: "disable state", props: some, state: "disable", enabled: true, color: "#444444", border: "#00AA00", opacity: 0.6 },
                { tag: "disabled in hover", props: some, state: "hover", enabled: false, color: "#444444", border: "#00AA00", opacity: 0.6 },
                { tag: "unknown state", props: some, state: "other", enabled: true, color: "transparent", border: "transparent", opacity: 1 },
                { tag: "empty state", props: some, state: "", enabled: true, color: "transparent", border: "transparent", opacity: 1 },
                { tag: "only normal, press", props: { normalBgColor: "#111111" }, state: "press", enabled: true, color: "#111111", border: "transparent", opacity: 1 },
                { tag: "only normal, disabled", props: { normalBgColor: "#111111" }, state: "normal", enabled: false, color: "#111111", border: "transparent", opacity: 1 },
                { tag: "press falls back to hover", props: { normalBgColor: "#111111", hoverBgColor: "#222222" }, state: "press", enabled: true, color: "#222222", border: "transparent", opacity: 1 },
                { tag: "opacity 0 reads as 1", props: { normalOpacity: 0, disableOpacity: 0 }, state: "normal", enabled: true, color: "transparent", border: "transparent", opacity: 1 },
                { tag: "disabled opacity 0 reads as 1", props: { normalOpacity: 0.5, disableOpacity: 0 }, state: "normal", enabled: false, color: "transparent", border: "transparent", opacity: 1 },
                { tag: "only hover border, normal", props: { hoverBorderColor: "#0000AA" }, state: "normal", enabled: true, color: "transparent", border: "transparent", opacity: 1 },
                { tag: "only hover border, press", props: { hoverBorderColor: "#0000AA" }, state: "press", enabled: true, color: "transparent", border: "#0000AA", opacity: 1 }
            ]
        }

        function test_rectangle_look(row) {
            const item = create(rectangleComponent, row.props)
            item.state = row.state
            item.enabled = row.enabled
            compare(item.color, Qt.color(row.color), "color")
            compare(item.border.color, Qt.color(row.border), "border")
            fuzzyCompare(item.opacity, row.opacity, 0.001, "opacity")
        }

        function test_rectangle_border_width() {
            const plain = create(rectangleComponent, { normalBgColor: "#111111" })
            compare(plain.border.width, 0)
            const bordered = create(rectangleComponent, { hoverBorderColor: "#0000AA" })
            compare(bordered.border.width, 1)
            bordered.borderWidth = 3
            compare(bordered.border.width, 3)
        }

        function test_text_look_data() {
            const all = { normalColor: "#111111", hoverColor: "#222222", pressColor: "#333333", disableColor: "#444444" }
            return [
                { tag: "hover", props: all, state: "hover", enabled: true, color: "#222222" },
                { tag: "press", props: all, state: "press", enabled: true, color: "#333333" },
                { tag: "disabled", props: all, state: "press", enabled: false, color: "#444444" },
                { tag: "press without pressColor", props: { normalColor: "#111111", hoverColor: "#222222" }, state: "press", enabled: true, color: "#222222" },
                { tag: "only normal, disable state", props: { normalColor: "#111111" }, state: "disable", enabled: true, color: "#111111" },
                { tag: "only normal, disabled", props: { normalColor: "#111111" }, state: "hover", enabled: false, color: "#111111" }
            ]
        }

        function test_text_look(row) {
            const item = create(textComponent, row.props)
            item.state = row.state
            item.enabled = row.enabled
            compare(item.color, Qt.color(row.color))
        }

        function test_image_look_data() {
            return [
                { tag: "normal", all: true, state: "normal", enabled: true, forbidden: false, source: "normal" },
                { tag: "hover", all: true, state: "hover", enabled: true, forbidden: false, source: "hover" },
                { tag: "press", all: true, state: "press", enabled: true, forbidden: false, source: "press" },
                { tag: "forbidden", all: true, state: "hover", enabled: true, forbidden: true, source: "disable" },
                { tag: "disabled", all: true, state: "press", enabled: false, forbidden: false, source: "disable" },
                { tag: "only normal, forbidden", all: false, state: "press", enabled: true, forbidden: true, source: "normal" },
                { tag: "only normal, press", all: false, state: "press", enabled: true, forbidden: false, source: "normal" },
                { tag: "unknown state", all: true, state: "other", enabled: true, forbidden: false, source: "" }
            ]
        }

        function test_image_look(row) {
            const props = { normalImage: image("normal") }
            if (row.all) {
                props.hoverImage = image("hover")
                props.pressImage = image("press")
                props.disableImage = image("disable")
            }
            const item = create(imageComponent, props)
            item.state = row.state
            item.enabled = row.enabled
            item.forbidden = row.forbidden
            compare(String(item.source), row.source ? image(row.source) : "")
        }

        function test_gradient_look_data() {
            return [
                { tag: "normal", state: "normal", enabled: true, start: "#010101", stop: "#020202" },
                { tag: "hover", state: "hover", enabled: true, start: "#030303", stop: "#040404" },
                { tag: "press without press colours", state: "press", enabled: true, start: "#030303", stop: "#040404" },
                { tag: "disabled", state: "hover", enabled: false, start: "#070707", stop: "#080808" }
            ]
        }

        function test_gradient_look(row) {
            const item = create(gradientComponent, {
                normalStartColor: "#010101", normalStopColor: "#020202",
                hoverStartColor: "#030303", hoverStopColor: "#040404",
                pressStartColor: "", pressStopColor: "",
                disableStartColor: "#070707", disableStopColor: "#080808" })
            item.state = row.state
            item.enabled = row.enabled
            compare(item.gradient.stops[0].color, Qt.color(row.start))
            compare(item.gradient.stops[1].color, Qt.color(row.stop))
            compare(item.gradient.stops[0].position, 0)
            compare(item.gradient.stops[1].position, 1)
        }

        function test_gradient_end_point() {
            const item = create(gradientComponent, {})
            compare(item.state, "normal")
            compare(item.gradient.stops[0].color, Qt.color("#2F46F5"))
            compare(item.gradient.stops[1].color, Qt.color("#4982FF"))
            compare([item.start.x, item.start.y, item.end.x, item.end.y], [0, 0, 100, 0])
            item.gradientEndX = 0
            item.gradientEndY = -1
            compare([item.end.x, item.end.y], [0, 20])
        }

        function test_round_shape_state_becomes_normal_later() {
            const item = create(roundShapeComponent, {})
            compare(item.state, "")
            tryCompare(item, "state", "normal")
            compare(item.itemContent.color, Qt.color("red"))
        }

        function test_press_drag_out_release_data() {
            return [
                { tag: "MRectangle", component: rectangleComponent },
                { tag: "MText", component: textComponent },
                { tag: "MImage", component: imageComponent },
                { tag: "MRoundShape", component: roundShapeComponent }
            ]
        }

        function test_press_drag_out_release(row) {
            const item = create(row.component, { enableMouse: true })
            tryCompare(item, "state", "normal")
            mouseMove(item, 50, 30)
            tryCompare(item, "state", "hover")
            const log = record(item)
            mousePress(item, 50, 30)
            compare(item.state, "press")
            mouseMove(item, 50, 200)
            mouseMove(item, 50, 210)
            mouseRelease(item, 50, 210)
            compare(item.state, "normal")
            compare(log.filter(name => name !== "positionChanged"), ["pressed", "exited", "released"])
        }

        function test_click_inside_data() {
            return test_press_drag_out_release_data()
        }

        function test_click_inside(row) {
            const item = create(row.component, { enableMouse: true })
            tryCompare(item, "state", "normal")
            const log = record(item)
            mouseMove(item, 40, 30)
            mouseClick(item, 40, 30)
            // The click comes after the release, back in "hover".
            compare(item.state, "hover")
            compare(log.filter(name => name !== "positionChanged"), ["entered", "pressed", "released", "clicked"])
            mouseMove(item, 40, 250)
            compare(item.state, "normal")
            compare(log[log.length - 1], "exited")
        }

        function test_forbidden_image_reports_only_moves_and_hold() {
            const item = create(imageComponent, { enableMouse: true, forbidden: true, pressAndHoldInterval: 100,
                                                  normalImage: image("normal"), hoverImage: image("hover") })
            const log = record(item)
            mouseMove(item, 40, 30)
            mouseMove(item, 45, 30)
            mousePress(item, 45, 30)
            tryVerify(() => log.indexOf("pressAndHold") !== -1, 5000, "pressAndHold while forbidden")
            mouseRelease(item, 45, 30)
            mouseClick(item, 45, 30)
            compare(item.children[0].cursorShape, Qt.ForbiddenCursor)
            mouseMove(item, 45, 250)
            compare(item.state, "normal")
            compare(String(item.source), image("normal"))
            verify(log.indexOf("positionChanged") !== -1, log)
            compare(log.filter(name => name !== "positionChanged" && name !== "pressAndHold"), [])
        }

        function test_forbidden_rectangle_keeps_its_state() {
            const item = create(rectangleComponent, { enableMouse: true, normalBgColor: "#111111" })
            mouseMove(item, 40, 30)
            tryCompare(item, "state", "hover")
            item.forbidden = true
            const log = record(item)
            mouseClick(item, 40, 30)
            compare(item.children[0].cursorShape, Qt.ForbiddenCursor)
            mouseMove(item, 40, 250)
            compare(item.state, "hover")
            compare(log, [])
        }

        function test_without_mouse_nothing_happens_data() {
            return test_press_drag_out_release_data()
        }

        function test_without_mouse_nothing_happens(row) {
            const item = create(row.component, {})
            tryCompare(item, "state", "normal")
            const log = record(item)
            mouseMove(item, 40, 30)
            mouseClick(item, 40, 30)
            mouseMove(item, 40, 250)
            compare(item.state, "normal")
            compare(log, [])
        }
    }
}
