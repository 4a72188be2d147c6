import QtQuick
import QtTest
import VelRecorderUtilsUI 1.0
import OrvaneEditor 1.0
import velrecorder_core 1.0
import "../../../editor-panels/qml"

// The subtitle page inside the editor's own right panel, which loads it by its address, on the
// real generator: the page follows the panel's height, and it keeps its state — choices, and a
// generation running while another tab is shown — when the tab is left and chosen again.
Item {
    id: root
    width: 1240
    height: 820

    PanelHarness {
        id: harness
        anchors.fill: parent
    }

    TestCase {
        name: "RightPanelSubtitlePage"
        when: windowShown

        readonly property var panel: harness.panel

        function find(item, name) {
            const found = findChild(item, name)
            verify(found, "no item named " + name)
            return found
        }

        function clickTab(type) {
            const tab = find(panel, "settingTab" + type)
            verify(tab.enabled, "tab " + type + " is enabled")
            mouseClick(tab, 20, 20)
            compare(panel.typeTabSelIndex, type)
        }

        function click(item) {
            tryVerify(() => item.visible && item.width > 0, 5000, item.objectName)
            wait(0)
            mouseClick(item)
            wait(0)
        }

        function initTestCase() {
            compare(fixture.error, "")
            verify(panel)
            tryCompare(panel, "typeTabSelIndex", 0)
        }

        function test_pageInTheRightPanel() {
            const loader = find(panel, "subtitleSettingPanel")
            const view = find(panel, "settingContentView")
            compare(loader.source, "qrc:/qml/Subtitle/SubtitleSettingPanel.qml")
            // Built when its tab is first chosen.
            compare(loader.item, null)
            compare(loader.visible, false)

            clickTab(3)
            tryCompare(loader, "status", Loader.Ready)
            const page = loader.item
            compare(loader.visible, true)
            compare(page.pageState, 0)
            compare(page.settingPanelHeight, view.height)
            // The page follows the panel's height.
            root.height = 700
            tryCompare(view, "height", 700 - 40)
            compare(page.settingPanelHeight, view.height)
            root.height = 820
            tryCompare(page, "settingPanelHeight", 820 - 40)

            // A choice survives leaving the tab: the same page, hidden, not made again.
            click(find(page, "subtitleModelTab1"))
            compare(page.modelIndex, 1)
            clickTab(1)
            compare(loader.visible, false)
            clickTab(3)
            compare(loader.item, page)
            compare(page.modelIndex, 1)
            click(find(page, "subtitleModelTab0"))

            // A generation goes on while another tab is shown and is there on return.
            click(find(page, "subtitleGenerateButton"))
            verify(page.pageState !== 0, "the generation started")
            clickTab(0)
            tryVerify(() => page.pageState === 5, 180000, "the generation ended with subtitles")
            compare(loader.visible, false)
            clickTab(3)
            compare(loader.item, page)
            compare(page.pageState, 5)
            verify(page.subtitleModel.rowCount() > 0)
            tryCompare(find(page, "subtitleList"), "count", page.subtitleModel.rowCount())
            // No tab left looking hovered by the clicks.
            for (let tab = 0; tab < 6; ++tab)
                mouseMove(find(panel, "settingTab" + tab), 20, 20)
            mouseMove(harness, harness.width / 3, 20)
            for (const theme of [1, 0]) {
                NaroTheme.currentTheme = theme
                waitForRendering(harness)
                verify(fixture.saveShot(root.Window.window,
                                        "right_panel_subtitles_" + (theme === 1 ? "light" : "dark") + ".png"))
            }
            NaroTheme.currentTheme = 1
        }
    }
}
