import QtQuick
import QtTest
import "qrc:/qml/Export"

Item {
    id: root
    width: 400
    height: 400

    Component {
        id: typeMenu
        TypeSelectMenu { width: 200 }
    }
    Component {
        id: langMenu
        SubtitleLangMenu { width: 200 }
    }
    SignalSpy { id: clicks; signalName: "itemClicked" }

    TestCase {
        name: "OptionMenus"
        when: windowShown

        function test_selectedItem_data() {
            return [
                { tag: "no options", options: [], index: 0, text: "" },
                { tag: "one option", options: ["MP4"], index: 0, text: "MP4" },
                { tag: "index at the end", options: ["a", "b"], index: 2, text: "" },
                { tag: "negative index", options: ["a", "b"], index: -1, text: "" },
                { tag: "last", options: ["a", "b"], index: 1, text: "b" },
            ]
        }
        function test_selectedItem(data) {
            const menu = createTemporaryObject(typeMenu, root, { arrListModel: data.options })
            menu.setSelIndex(data.index)
            compare(menu.getSelIndex(), data.index)
            compare(menu.getSelItem(), data.text)
        }

        function test_rowsAreMadeOnceAndAClickChooses() {
            const menu = createTemporaryObject(typeMenu, root, { arrListModel: ["60FPS", "30FPS", "10FPS"] })
            clicks.clear()
            clicks.target = menu
            menu.setSelIndex(1)
            compare(clicks.count, 0)
            menu.arrListModel = ["only"]
            menu.open()
            tryCompare(menu, "opened", true)
            compare(menu.height, 3 * 32 + 16)
            const row = findChild(menu.contentItem, "typeSelectRow2")
            verify(row)
            verify(findChild(menu.contentItem, "typeSelectRow1").selected)
            mouseClick(row)
            compare(clicks.count, 1)
            compare(clicks.signalArguments[0][0], 2)
            compare(menu.getSelIndex(), 2)
            tryCompare(menu, "visible", false)
        }

        function test_languages() {
            const menu = createTemporaryObject(langMenu, root)
            compare(menu.getNewLangKey(), "auto")
            compare(menu.getNewLangName(), "Auto")
            menu.setSelKey("")
            menu.setSelKey("klingon")
            compare(menu.getNewLangKey(), "auto")
            menu.setSelKey("haitian creole")
            compare(menu.getNewLangName(), "Haitian Creole")
            menu.setSelIndex(100)
            compare(menu.getNewLangKey(), "cantonese")
            menu.setSelIndex(1)
            compare(menu.getNewLangKey(), "english")
            compare(menu.height, 176)
        }

        function test_languageRowClick() {
            const menu = createTemporaryObject(langMenu, root)
            clicks.clear()
            clicks.target = menu
            menu.open()
            tryCompare(menu, "opened", true)
            mouseClick(findChild(menu.contentItem, "subtitleLangRow3"))
            compare(clicks.count, 1)
            compare(menu.getNewLangKey(), "german")
            tryCompare(menu, "visible", false)
        }
    }
}
