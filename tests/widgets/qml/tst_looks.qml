import QtQuick
import QtTest
import Toou2D
import VelRecorderUtilsUI

// Theme-bound looks: the shipped sets' values, when a state's look is applied, switching sets
// at run time, nested binders and the values kept when no set is in force.
Item {
    id: root
    width: 400
    height: 300

    T2DWorld {
        id: world
        appThemePaths: ["qrc:/VelRecorderUtilsUI/themes/", "qrc:/widgets-fixtures/themes/"]
        appStartupTheme: "Light"
        mouseAreaCursorShape: Qt.PointingHandCursor
    }

    Component {
        id: closeButton
        CRectangle {
            width: 16
            height: 16
            radius: 3
            color: "#00FF00"
            border.width: 5
            border.color: "#0000FF"
            groupName: "system_close_btn_bg"
        }
    }
    Component {
        id: probeRect
        CRectangle {
            width: 20
            height: 20
            color: "#00FF00"
            groupName: "probe"
        }
    }
    Component {
        id: bareBinders
        Item {
            property alias on: onBinder
            property alias off: offBinder
            TThemeBinder {
                id: onBinder
                className: "CRectangle"
                groupName: "system_close_btn_bg"
                property color color: "#00FF00"
                Component.onCompleted: initialize()
            }
            TThemeBinder {
                id: offBinder
                className: "CRectangle"
                groupName: "system_close_btn_bg"
                enabled: false
                property color color: "#00FF00"
                Component.onCompleted: initialize()
            }
        }
    }

    TestCase {
        name: "ThemeLooks"
        when: windowShown

        function init() {
            TThemeManager.appTheme = "Light"
        }

        function test_shippedCloseButtonHover_data() {
            return [
                { tag: "Dark", theme: "Dark", color: "#ff5e57", radius: 10, opacity: 1,
                  borderWidth: 1, borderColor: "#1f000000" },
                // Light has only GENERAL: radius and border keep the QML's values.
                { tag: "Light", theme: "Light", color: "#eef0f9", radius: 3, opacity: 1,
                  borderWidth: 5, borderColor: "#0000ff" },
            ]
        }

        function test_shippedCloseButtonHover(data) {
            TThemeManager.appTheme = data.theme
            const button = createTemporaryObject(closeButton, root)
            button.state = "hover"
            wait(0)
            compare(String(button.color), data.color)
            compare(button.radius, data.radius)
            compare(button.opacity, data.opacity)
            compare(button.border.width, data.borderWidth)
            compare(String(button.border.color), data.borderColor)
            compare(button.width, 16)
        }

        function test_stateAppliedOneTurnLater() {
            TThemeManager.appTheme = "Probe"
            const rect = createTemporaryObject(probeRect, root)
            compare(String(rect.color), "#111111")
            compare(rect.radius, 4)
            compare(rect.border.width, 2)
            compare(String(rect.border.color), "#abcdef")

            rect.state = "hover"
            compare(String(rect.color), "#111111", "applied within the assignment")
            tryCompare(rect, "color", "#222222")
            compare(rect.opacity, 0.5)

            rect.state = "press"          // [:press] serves every group
            tryCompare(rect, "color", "#444444")
            // opacity only in the hover section: it stays, no section in force gives another.
            compare(rect.opacity, 0.5)

            rect.enabled = false          // the lookup reads "disable", the item keeps "press"
            tryCompare(rect, "color", "#333333")
            compare(rect.state, "press")
            rect.enabled = true
            tryCompare(rect, "color", "#444444")
        }

        function test_valueOfOneStateStays() {
            TThemeManager.appTheme = "Probe"
            const rect = createTemporaryObject(probeRect, root, { groupName: "only_hover", radius: 2 })
            rect.state = "hover"
            tryCompare(rect, "radius", 9)
            rect.state = "normal"
            wait(0)
            wait(0)
            compare(rect.radius, 9)
        }

        function test_switchingSetsRefreshesEnabledBinders() {
            const buttons = []
            for (let i = 0; i < 5; ++i)
                buttons.push(createTemporaryObject(closeButton, root, { x: i * 20 }))
            const binders = createTemporaryObject(bareBinders, root)
            for (const b of buttons)
                compare(String(b.color), "#eef0f9")
            compare(String(binders.on.color), "#eef0f9")
            compare(String(binders.off.color), "#eef0f9", "initialize applies while disabled")

            TThemeManager.appTheme = "Dark"
            for (const b of buttons) {
                compare(String(b.color), "#ff5e57")
                compare(b.radius, 10)
                compare(b.border.width, 1)
            }
            compare(String(binders.on.color), "#ff5e57")
            compare(String(binders.off.color), "#eef0f9", "a disabled binder is left alone")
            binders.off.enabled = true
            compare(String(binders.off.color), "#ff5e57")
        }

        function test_noSetInForceRestoresQmlValues() {
            TThemeManager.appTheme = "Dark"
            const button = createTemporaryObject(closeButton, root)
            compare(button.radius, 10)
            // A size set after creation is the widget's own, not the theme's.
            button.width = 30
            TThemeManager.appTheme = ""
            verify(TThemeManager.appThemeInvalid)
            compare(String(button.color), "#00ff00")
            compare(button.radius, 3)
            compare(button.border.width, 5)
            compare(String(button.border.color), "#0000ff")
            compare(button.width, 30)
            TThemeManager.appTheme = "Light"
            compare(String(button.color), "#eef0f9")
        }

        function test_groupChangeAppliesNewGroup() {
            TThemeManager.appTheme = "Dark"
            const button = createTemporaryObject(closeButton, root)
            button.groupName = "system_minimize_btn_bg"
            compare(String(button.color), "#ffbb2e")
            button.groupName = "no_such_group"
            compare(String(button.color), "#eef0f9")
        }

        function test_disabledDropShadowComesBack() {
            TThemeManager.appTheme = "Light"
            const shadow = createTemporaryObject(shadowComponent, root)
            compare(String(shadow.color), "#4c000000")
            compare(shadow.radius, 8)
            compare(shadow.samples, 16)
            shadow.radius = 2
            shadow.enabled = false
            wait(0)
            shadow.enabled = true
            tryCompare(shadow, "radius", 8)
        }

        function test_gradientEndsAtItsWidth() {
            const gradient = createTemporaryObject(gradientComponent, root)
            compare(gradient.end, Qt.point(120, 0))
            compare(gradient.start, Qt.point(0, 0))
            compare(String(gradient.gradient.stops[0].color), "#1fa7f2")
            compare(String(gradient.gradient.stops[1].color), "#0a67e6")
            gradient.width = 60
            compare(gradient.end.x, 60)
        }

        function test_imageByGroupAndState() {
            TThemeManager.appTheme = "Probe"
            const image = createTemporaryObject(imageComponent, root)
            compare(String(image.source), "qrc:/widgets-fixtures/images/normal.png")
            mouseMove(image, 8, 8)
            tryCompare(image, "source", "qrc:/widgets-fixtures/images/hover.png")
            mousePress(image, 8, 8)
            tryCompare(image, "source", "qrc:/widgets-fixtures/images/press.png")
            mouseRelease(image, 8, 8)
            tryCompare(image, "source", "qrc:/widgets-fixtures/images/hover.png")
            image.forbidden = true
            mouseMove(root, 300, 280)
            wait(0)
            compare(image.state, "hover", "a forbidden image ignores the pointer")
        }
    }

    Component {
        id: shadowComponent
        CDropShadow { width: 40; height: 40; radius: 2 }
    }
    Component {
        id: gradientComponent
        CLinearGradient { width: 120; height: 10 }
    }
    Component {
        id: imageComponent
        CImage { width: 16; height: 16; enableMouse: true; groupName: "probe_icon" }
    }
}
