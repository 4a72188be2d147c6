import QtQuick
import QtQuick.Controls

// The shared language menu's surface, with a few of its languages.
Popup {
    id: menu
    objectName: "fakeLangMenu"

    property int selIndex: 0
    readonly property var keys: ["auto", "english", "chinese", "german", "haitian creole"]

    signal itemClicked(int index)

    height: 176
    padding: 8

    function setSelIndex(index) { selIndex = index }
    function setSelKey(key) {
        const index = keys.indexOf(key)
        if (index >= 0)
            selIndex = index
    }
    function nameOf(key) { return key.replace(/(^|\s)\S/g, c => c.toUpperCase()) }
    function getNewLangName() { return nameOf(keys[selIndex]) }
    function getNewLangKey() { return keys[selIndex] }
    // A row chosen by the user.
    function choose(index) {
        selIndex = index
        itemClicked(index)
        close()
    }

    contentItem: Column {
        Repeater {
            model: menu.keys
            Text {
                required property int index
                required property string modelData
                height: 32
                text: menu.nameOf(modelData)
                TapHandler { onTapped: menu.choose(index) }
            }
        }
    }
}
