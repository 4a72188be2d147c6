import QtQuick
import QtTest
import VelRecorderUtilsUI

// What the shapes and effects draw, read back from the window (xcb + llvmpipe: the effects are
// shaders, which the software renderer would skip).
Rectangle {
    id: root
    width: 640
    height: 360
    color: "#FFFFFF"

    Component {
        id: roundRectangleComponent
        NaroRoundRectangle { x: 20; y: 20; width: 100; height: 60; color: "#0000FF"; borderWidth: 0 }
    }
    Component {
        id: roundShapeComponent
        MRoundShape {
            x: 20; y: 20; width: 100; height: 60
            radius: 20
            contentItem: Component { Rectangle { color: "#FF0000" } }
        }
    }
    Component {
        id: glowComponent
        Rectangle {
            x: 40; y: 40; width: 100; height: 60
            color: "#3B76FF"
            layer.effect: NaroGlow {}
        }
    }

    TestCase {
        name: "Pixels"
        when: windowShown

        property var picture: null

        function init() {
            picture = null
        }

        // A pixel of the window at (x, y) of item, from one grab per test once the scene is drawn.
        function pixel(item, x, y) {
            if (!picture) {
                waitForRendering(root, 200)
                picture = grabImage(root)
            }
            const point = item.mapToItem(root, x, y)
            return picture.pixel(Math.floor(point.x), Math.floor(point.y))
        }

        function near(color, expected, tolerance, what) {
            const got = [color.r, color.g, color.b].map(v => Math.round(v * 255))
            const want = [expected.r, expected.g, expected.b].map(v => Math.round(v * 255))
            for (let i = 0; i < 3; ++i)
                verify(Math.abs(got[i] - want[i]) <= tolerance, what + ": " + got + " vs " + want)
        }

        function test_round_rectangle_data() {
            // Corners (top-left, top-right, bottom-right, bottom-left) rounded or square.
            return [
                { tag: "rounded top", radii: [20, 20, 0, 0], rounded: [true, true, false, false] },
                { tag: "rounded left", radii: [8, 0, 0, 8], rounded: [true, false, false, true] },
                { tag: "square", radii: [0, 0, 0, 0], rounded: [false, false, false, false] }
            ]
        }

        function test_round_rectangle(row) {
            const item = createTemporaryObject(roundRectangleComponent, root, { cornersRadius: row.radii })
            const corners = [[1, 1], [98, 1], [98, 58], [1, 58]]
            for (let i = 0; i < 4; ++i)
                near(pixel(item, corners[i][0], corners[i][1]), Qt.color(row.rounded[i] ? "#FFFFFF" : "#0000FF"),
                     40, "corner " + i)
            near(pixel(item, 50, 30), Qt.color("#0000FF"), 2, "middle")
        }

        function test_round_shape_corners_data() {
            return [
                { tag: "none (0)", corners: 0, rounded: [false, false, false, false] },
                { tag: "left (97)", corners: 97, rounded: [true, false, false, true] },
                { tag: "right (98)", corners: 98, rounded: [false, true, true, false] },
                { tag: "top (35)", corners: 35, rounded: [true, true, false, false] },
                { tag: "bottom (67)", corners: 67, rounded: [false, false, true, true] },
                { tag: "all (99)", corners: 99, rounded: [true, true, true, true] }
            ]
        }

        function test_round_shape_corners(row) {
            const item = createTemporaryObject(roundShapeComponent, root, { radiusCorners: row.corners })
            tryCompare(item, "state", "normal")
            const corners = [[2, 2], [97, 2], [97, 57], [2, 57]]
            for (let i = 0; i < 4; ++i)
                near(pixel(item, corners[i][0], corners[i][1]), Qt.color(row.rounded[i] ? "#FFFFFF" : "#FF0000"),
                     40, "corner " + i)
            near(pixel(item, 50, 30), Qt.color("#FF0000"), 2, "middle")
        }

        function test_linear_gradient_runs_left_to_right() {
            const item = createTemporaryObject(gradientComponent, root)
            near(pixel(item, 0, 10), Qt.color("#2F46F5"), 4, "left")
            near(pixel(item, 199, 10), Qt.color("#4982FF"), 4, "right")
            const middle = pixel(item, 100, 10)
            verify(middle.g > 0.32 && middle.g < 0.46, middle)
        }

        function test_image_mask_rounds_the_corners() {
            const item = createTemporaryObject(imageMaskComponent, root)
            tryCompare(item, "status", Image.Ready)
            near(pixel(item, 0, 0), Qt.color("#FFFFFF"), 30, "corner")
            near(pixel(item, 99, 59), Qt.color("#FFFFFF"), 30, "opposite corner")
            near(pixel(item, 8, 8), Qt.color("#FF0000"), 30, "inside the curve")
            near(pixel(item, 50, 0), Qt.color("#FF0000"), 30, "top edge")
        }

        function test_glow_only_with_the_layer_data() {
            return [
                { tag: "layer on", layer: true },
                { tag: "layer off", layer: false }
            ]
        }

        function test_glow_only_with_the_layer(row) {
            const item = createTemporaryObject(glowComponent, root)
            item.layer.enabled = row.layer
            // Just outside each edge: the shadow's ring, or the untouched background.
            for (const [x, y] of [[-3, 30], [103, 30], [50, -3], [50, 63]]) {
                const value = Math.round(pixel(item, x, y).r * 255)
                if (row.layer)
                    verify(value < 250 && value > 150, x + "," + y + ": " + value)
                else
                    compare(value, 255, x + "," + y)
            }
            near(pixel(item, 50, 30), Qt.color("#3B76FF"), 2, "the item itself")
        }

        function test_blur_background_without_source() {
            const item = createTemporaryObject(blurComponent, root)
            // 0.6 fill and a 0.6 x 0.6 overlay: 74.4 % black.
            const value = Math.round(pixel(item, 50, 30).r * 255)
            verify(Math.abs(value - 65) <= 3, value)
            near(pixel(item, 0, 0), Qt.color("#FFFFFF"), 30, "rounded corner")
        }

        function test_blur_background_blurs_its_source_data() {
            return [{ tag: "source at creation", later: false }, { tag: "source given later", later: true }]
        }

        function test_blur_background_blurs_its_source(data) {
            const properties = { color: "transparent", x: 200, y: 200 }
            if (!data.later)
                properties.sourceItem = stripes
            const item = createTemporaryObject(blurComponent, root, properties)
            if (data.later)
                item.sourceItem = stripes
            tryCompare(item, "visible", true)
            // Across the black and white border the capture is blurred into grey.
            const value = Math.round(pixel(item, 50, 30).r * 255)
            verify(value > 40 && value < 215, value)
            // Far from the border the colours stay.
            near(pixel(item, 5, 30), Qt.color("#000000"), 40, "black side")
            near(pixel(item, 95, 30), Qt.color("#FFFFFF"), 40, "white side")
        }

        function test_overlay_rect_halves() {
            const item = createTemporaryObject(overlayComponent, root)
            const value = Math.round(pixel(item, 50, 30).r * 255)
            verify(Math.abs(value - 127) <= 2, value)
            near(pixel(item, 0, 0), Qt.color("#FFFFFF"), 40, "rounded corner")
        }

        function test_font_text_draws_the_default_glyph() {
            const item = createTemporaryObject(fontTextComponent, root)
            let ink = 0
            for (let y = 0; y < 40; ++y)
                for (let x = 0; x < 40; ++x)
                    if (pixel(item, x, y).r < 0.5)
                        ++ink
            verify(ink > 100, ink)
        }
    }

    Component {
        id: imageMaskComponent
        NaroImageMask { x: 20; y: 20; width: 100; height: 60; asynchronous: false; source: "file://" + fixtureDir + "/red.png" }
    }
    Component {
        id: blurComponent
        NaroBlurBackground { x: 20; y: 20; width: 100; height: 60; radius: 10 }
    }
    Component {
        id: overlayComponent
        NaroOverlayRect { x: 20; y: 20; width: 100; height: 60 }
    }
    Component {
        id: fontTextComponent
        NaroFontText { x: 20; y: 20; width: 40; height: 40; font.pixelSize: 32; color: "#000000" }
    }
    Component {
        id: gradientComponent
        MLinearGradient { x: 20; y: 20; width: 200; height: 20 }
    }

    // Black left half, white right half, in the coordinates of the panels.
    Item {
        id: stripes
        x: 0; y: 0; width: 640; height: 360
        visible: false
        Rectangle { x: 200; y: 200; width: 50; height: 60; color: "#000000" }
        Rectangle { x: 250; y: 200; width: 50; height: 60; color: "#FFFFFF" }
    }
}
