import QtQuick
import QtTest
import Toou2D
import VelRecorderUtilsUI

// Widgets checked by their pixels and geometry: rounded corners chosen one by one, the combo
// face's width, the chart's dividers and the spinner's steps.
Rectangle {
    id: root
    width: 700
    height: 500
    color: "#00FF00"

    T2DWorld {
        appThemePaths: ["qrc:/VelRecorderUtilsUI/themes/"]
        appStartupTheme: "Light"
    }

    Component {
        id: shapeComponent
        ERoundShape {
            x: 20
            y: 20
            width: 80
            height: 60
            radius: 14
            contentItem: Component {
                Rectangle { color: "#FF0000" }
            }
        }
    }
    Component {
        id: overlayComponent
        Rectangle {
            x: 20
            y: 20
            width: 80
            height: 60
            color: "#FF0000"
            property alias overlay: overlay
            EBorderRadius {
                id: overlay
                anchors.fill: parent
                cornerColor: "#0000FF"
            }
            MouseArea {
                id: beneath
                objectName: "beneath"
                anchors.fill: parent
                z: -1
            }
        }
    }
    Component {
        id: imageComponent
        ERoundImage {
            x: 20
            y: 20
            width: 40
            height: 40
            image: "file://" + fixtureDir + "/red.png"
        }
    }

    TestCase {
        name: "WidgetShapes"
        when: windowShown

        readonly property int all: Qt.AlignLeft | Qt.AlignRight | Qt.AlignTop | Qt.AlignBottom

        // Whether each corner pixel shows the background (a rounded or covered corner) or the
        // content, and the centre always the content.
        function cornerStates(item, inside) {
            waitForRendering(item)
            const image = grabImage(root)
            const x0 = item.x + 1, y0 = item.y + 1
            const x1 = item.x + item.width - 2, y1 = item.y + item.height - 2
            compare(String(image.pixel(item.x + item.width / 2, item.y + item.height / 2)), inside)
            return [image.pixel(x0, y0), image.pixel(x1, y0), image.pixel(x0, y1), image.pixel(x1, y1)]
                    .map(c => String(c) !== inside)
        }

        function cornerTable() {
            const L = Qt.AlignLeft, R = Qt.AlignRight, T = Qt.AlignTop, B = Qt.AlignBottom
            return [
                { tag: "all four", corners: L | R | T | B, rounded: [true, true, true, true] },
                { tag: "none", corners: 0, rounded: [false, false, false, false] },
                { tag: "left side", corners: L | T | B, rounded: [true, false, true, false] },
                { tag: "right side", corners: R | T | B, rounded: [false, true, false, true] },
                { tag: "top side", corners: L | R | T, rounded: [true, true, false, false] },
                { tag: "bottom side", corners: L | R | B, rounded: [false, false, true, true] },
                { tag: "top-left only", corners: L | T, rounded: [true, false, false, false] },
                { tag: "top alone is no corner", corners: T, rounded: [false, false, false, false] },
                { tag: "extra flag", corners: L | R | T | B | Qt.AlignHCenter, rounded: [true, true, true, true] },
            ]
        }

        function test_roundShapeCorners_data() {
            return cornerTable()
        }

        function test_roundShapeCorners(data) {
            const shape = createTemporaryObject(shapeComponent, root, { radiusCorners: data.corners })
            compare(cornerStates(shape, "#ff0000"), data.rounded)
        }

        function test_roundShapeStateAndRadiusZero() {
            const shape = createTemporaryObject(shapeComponent, root, { radius: 0, radiusCorners: Qt.AlignLeft | Qt.AlignTop })
            compare(shape.state, "")
            tryCompare(shape, "state", "normal")
            compare(shape.itemContent.state, "normal", "the content follows the shape's state")
            compare(cornerStates(shape, "#ff0000"), [false, false, false, false])
        }

        function test_borderRadiusCorners_data() {
            return cornerTable()
        }

        function test_borderRadiusCorners(data) {
            const covered = createTemporaryObject(overlayComponent, root)
            covered.overlay.radiusCorners = data.corners
            compare(cornerStates(covered, "#ff0000"), data.rounded)
            if (data.rounded[0]) {
                const image = grabImage(root)
                compare(String(image.pixel(covered.x + 1, covered.y + 1)), "#0000ff")
            }
        }

        function test_borderRadiusColours() {
            const covered = createTemporaryObject(overlayComponent, root)
            covered.overlay.ltCornerColor = "#FFFF00"
            waitForRendering(covered)
            let image = grabImage(root)
            compare(String(image.pixel(covered.x + 1, covered.y + 1)), "#ffff00")
            compare(String(image.pixel(covered.x + covered.width - 2, covered.y + 1)), "#0000ff")
            covered.overlay.ltCornerColor = ""
            covered.overlay.cornerColor = "#FFFFFF"
            waitForRendering(covered)
            image = grabImage(root)
            compare(String(image.pixel(covered.x + 1, covered.y + 1)), "#ffffff")
            // Input goes through to the item beneath.
            const beneath = findChild(covered, "beneath")
            const clicks = createTemporaryObject(spyComponent, root, { target: beneath, signalName: "clicked" })
            mouseClick(covered, 2, 2)
            compare(clicks.count, 1)
        }

        function test_roundImage() {
            const image = createTemporaryObject(imageComponent, root)
            const ready = createTemporaryObject(spyComponent, root, { target: image, signalName: "imageReady" })
            if (ready.count === 0)
                ready.wait(5000)
            compare(cornerStates(image, "#ff0000"), [true, true, true, true])
            image.width = 80  // radius 40 held to half the height: a pill
            compare(cornerStates(image, "#ff0000"), [true, true, true, true])
            const errors = createTemporaryObject(spyComponent, root, { target: image, signalName: "imageError" })
            image.image = "file:///no/such/picture.png"
            errors.wait(5000)
            compare(errors.count, 1)
        }

        function test_comboWidth_data() {
            return [
                { tag: "fits", text: "Medium", minWidth: 0, maxWidth: 10000, elided: false },
                { tag: "held to the minimum", text: "A", minWidth: 150, maxWidth: 10000, elided: false },
                { tag: "over the maximum", text: "A rather long choice that does not fit", minWidth: 0, maxWidth: 120, elided: true },
                { tag: "empty", text: "", minWidth: 0, maxWidth: 10000, elided: false },
                { tag: "empty with minimum", text: "", minWidth: 60, maxWidth: 10000, elided: false },
            ]
        }

        function test_comboWidth(data) {
            const combo = createTemporaryObject(comboComponent, root,
                                                { text: data.text, minWidth: data.minWidth, maxWidth: data.maxWidth })
            const label = findChild(combo, "label")
            const natural = Math.trunc(14 + label.implicitWidth + 36)
            compare(combo.width, Math.min(data.maxWidth, Math.max(data.minWidth, natural)))
            compare(label.elide, data.elided ? Text.ElideRight : Text.ElideNone)
            compare(findChild(combo, "arrow").visible, data.text !== "")
            compare(findChild(combo, "background").radius, combo.height / 2)
            combo.bgRadius = 6
            compare(findChild(combo, "background").radius, 6)
        }

        function test_chartDividers_data() {
            return [
                { tag: "20 columns", count: 20 },
                { tag: "4 columns", count: 4 },
                { tag: "1 column", count: 1 },
            ]
        }

        function test_chartDividers(data) {
            const chart = createTemporaryObject(chartComponent, root, { spliteCount: data.count })
            const dividers = []
            for (let i = 0; i < chart.children.length; ++i) {
                if (chart.children[i].objectName === "divider")
                    dividers.push(chart.children[i])
            }
            compare(dividers.length, data.count - 1)
            for (let i = 0; i < dividers.length; ++i) {
                fuzzyCompare(dividers[i].x, (i + 1) * ((chart.width - 1) / data.count), 1e-9)
                compare(dividers[i].height, chart.height)
                compare(String(dividers[i].color), "#eef0f9")
            }
            compare(String(chart.color), "#eef0f9")
            compare(findChild(chart, "centreLine").y, chart.height / 2)
        }

        function test_spinnerSteps_data() {
            return [
                { tag: "from 0", start: 0, steps: [30, 60, 90] },
                { tag: "330 wraps", start: 330, steps: [0, 30] },
                { tag: "350 wraps to 0", start: 350, steps: [0, 30] },
                { tag: "15 keeps its offset", start: 15, steps: [45, 75] },
                { tag: "345 wraps", start: 345, steps: [0] },
            ]
        }

        function test_spinnerSteps(data) {
            const spin = createTemporaryObject(spinComponent, root, { rotationBase: data.start })
            const seen = []
            spin.rotationBaseChanged.connect(() => seen.push(spin.rotationBase))
            tryVerify(() => seen.length >= data.steps.length, 3000)
            compare(seen.slice(0, data.steps.length), data.steps)
        }

        function test_spinnerRestsWhileHidden() {
            const spin = createTemporaryObject(spinComponent, root, { lineHeight: 8, diaSpace: 12 })
            compare(spin.width, 28)
            compare(spin.height, 28)
            const seen = []
            spin.rotationBaseChanged.connect(() => seen.push(spin.rotationBase))
            tryVerify(() => seen.length > 0, 2000)
            spin.visible = false
            const angle = spin.rotationBase
            const count = seen.length
            // Another timer of the same period fires several times while the spinner rests.
            const other = createTemporaryObject(tickComponent, root)
            tryVerify(() => other.ticks >= 5, 3000)
            compare(seen.length, count)
            spin.visible = true
            tryVerify(() => seen.length > count, 2000)
            compare(seen[count], (angle + 30) % 360, "resumes from where it stopped")
        }
    }

    Component { id: spyComponent; SignalSpy {} }
    Component { id: comboComponent; ECombox { x: 20; y: 300; height: 32 } }
    Component { id: chartComponent; CChartView { x: 150; y: 20; width: 400; height: 200 } }
    Component { id: spinComponent; ELoadingAnimSpin { x: 600; y: 400 } }
    Component {
        id: tickComponent
        Timer {
            property int ticks: 0
            interval: 64
            repeat: true
            running: true
            onTriggered: ticks += 1
        }
    }
}
