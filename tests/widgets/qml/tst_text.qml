import QtQuick
import QtTest
import Toou2D
import VelRecorderUtilsUI

// Themed text widgets: the font a theme's family index picks, styles per group, and the mouse
// handling of CTextView.
Item {
    id: root
    width: 400
    height: 300

    T2DWorld {
        appThemePaths: ["qrc:/VelRecorderUtilsUI/themes/", "qrc:/widgets-fixtures/themes/"]
        appStartupTheme: "Probe"
    }

    // Stand-ins for the programs' five font loaders, with names that tell them apart.
    QtObject { id: semibold; readonly property string name: "Family Semibold" }
    QtObject { id: norbold; readonly property string name: "Family Bold" }
    QtObject { id: medium; readonly property string name: "Family Medium" }
    QtObject { id: light; readonly property string name: "Family Light" }
    QtObject { id: regular; readonly property string name: "Family Regular" }

    Component {
        id: textView
        CTextView { font.family: "Default Family"; text: "Some text" }
    }

    TestCase {
        name: "ThemedText"
        when: windowShown

        function init() {
            TThemeManager.appTheme = "Probe"
        }

        function test_familyPicksLoader_data() {
            return [
                { tag: "0", group: "family0", family: "Family Semibold" },
                { tag: "1", group: "family1", family: "Family Bold" },
                { tag: "2", group: "family2", family: "Family Medium" },
                { tag: "3", group: "family3", family: "Family Light" },
                { tag: "4", group: "family4", family: "Family Regular" },
                { tag: "5", group: "family5", family: "Default Family" },
                { tag: "-1", group: "family_negative", family: "Default Family" },
            ]
        }

        function test_familyPicksLoader(data) {
            const view = createTemporaryObject(textView, root, { groupName: data.group })
            compare(view.font.family, data.family)
            // The other keys apply whatever the family.
            compare(String(view.color), "#123456")
            compare(view.font.pixelSize, 17)
        }

        function test_shippedTextStyles_data() {
            return [
                { tag: "CTextView", component: shippedView, color: "#ffaf47", pixelSize: 12, family: "Family Bold" },
                { tag: "CTextField", component: shippedField, color: "#272727", pixelSize: 14, family: "Family Medium",
                  selectionColor: "#0a84ff", placeholderTextColor: "#b9b9b9" },
                { tag: "CTextArea", component: shippedArea, color: "#ffffff", pixelSize: 14, family: "Family Regular",
                  selectionColor: "#00a7bd", placeholderTextColor: "#585f71" },
            ]
        }

        function test_shippedTextStyles(data) {
            TThemeManager.appTheme = "Light"
            const text = createTemporaryObject(data.component, root)
            compare(String(text.color), data.color)
            compare(text.font.pixelSize, data.pixelSize)
            compare(text.font.family, data.family)
            compare(text.opacity, 1)
            if (data.selectionColor) {
                compare(String(text.selectionColor), data.selectionColor)
                compare(String(text.placeholderTextColor), data.placeholderTextColor)
            }
        }

        function test_groupChangeKeepsFamily() {
            const view = createTemporaryObject(textView, root, { groupName: "family2" })
            compare(view.font.family, "Family Medium")
            view.groupName = "bold_text"
            compare(view.font.bold, true)
            compare(view.font.pixelSize, 21)
            compare(view.font.family, "Family Medium")
        }

        function test_pressLeaveRelease() {
            const view = createTemporaryObject(textView, root, { enableMouse: true, width: 100, height: 30 })
            const order = []
            for (const name of ["clicked", "entered", "exited", "pressed", "released"])
                view[name].connect(() => order.push(name + ":" + view.state))
            mouseMove(view, 10, 10)
            mousePress(view, 10, 10)
            mouseMove(root, 300, 250)
            mouseRelease(root, 300, 250)
            compare(order, ["entered:hover", "pressed:press", "exited:normal", "released:normal"])
            compare(view.state, "normal")

            order.length = 0
            mouseClick(view, 10, 10)
            compare(order, ["entered:hover", "pressed:press", "released:hover", "clicked:hover"])
        }

        function test_withoutMouseNothingHappens() {
            const view = createTemporaryObject(textView, root, { width: 100, height: 30 })
            const spy = createTemporaryObject(spyComponent, root, { target: view, signalName: "clicked" })
            mouseMove(view, 10, 10)
            mouseClick(view, 10, 10)
            compare(spy.count, 0)
            compare(view.state, "normal")
            compare(view.mouseArea.enabled, false)
        }

        function test_tooltipLooksDisabled() {
            TThemeManager.appTheme = "Light"
            const tip = createTemporaryObject(tooltipComponent, root)
            tip.open()
            tryCompare(tip, "visible", true)
            compare(tip.enabled, false)
            compare(tip.contentItem.text, "Hint")
            compare(String(tip.background.color), "#eef0f9")
            compare(String(tip.contentItem.color), "#ffaf47")
            compare(tip.contentItem.font.family, "Family Bold", "the loaders are found from inside a popup")
        }
    }

    Component { id: shippedView; CTextView { text: "view" } }
    Component { id: shippedField; CTextField { text: "field" } }
    Component { id: shippedArea; CTextArea { text: "area" } }
    Component { id: tooltipComponent; CToolTip { text: "Hint" } }
    Component { id: spyComponent; SignalSpy {} }
}
