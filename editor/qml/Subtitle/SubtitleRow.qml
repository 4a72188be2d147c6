import QtQuick
import QtQuick.Controls.Basic
import VelRecorderUtilsUI 1.0

// One subtitle of the list: its times and its text, which becomes editable in place while the
// row is the edited one. The text area is made at the row's first edit and then kept: a list
// of rows each with a text area cost the page's switch to its list tens of milliseconds.
Rectangle {
    id: row

    required property int index
    required property var model
    required property string text
    required property var startTimeMs
    required property var endTimeMs

    property bool selected: false
    property bool edited: false
    readonly property string subtitleText: text
    readonly property real startMs: Number(startTimeMs)
    // Null until the row is first edited; editor() makes it.
    readonly property var textArea: editorLoader.item
    property bool __editorWanted: false

    signal rowClicked()

    function writeText(value) { row.model.text = value }

    function editor() {
        __editorWanted = true
        return editorLoader.item
    }

    objectName: "subtitleRow" + index
    height: content.height + 24
    radius: 12
    color: selected ? "#0FA1BBFF" : (hover.hovered ? "#0AA1BBFF" : "transparent")
    border.width: edited ? 1 : 0
    border.color: "#FF3B76FF"

    HoverHandler { id: hover }

    MouseArea {
        anchors.fill: parent
        enabled: !row.edited
        onClicked: row.rowClicked()
    }

    Column {
        id: content
        x: 10
        y: 12
        width: parent.width - 20
        spacing: 4

        NaroText {
            objectName: "subtitleRowTime"
            width: parent.width
            text: NaroUtilsFunc.msToHourString(Number(row.startTimeMs), true) + " - "
                  + NaroUtilsFunc.msToHourString(Number(row.endTimeMs), true)
            color: NaroTheme.textLowColor
            font.pixelSize: NaroTheme.fontSizeMicro
        }
        NaroText {
            objectName: "subtitleRowText"
            width: parent.width
            visible: !row.edited
            text: row.text
            wrapMode: Text.WordWrap
            color: NaroTheme.textColor
            font.pixelSize: NaroTheme.fontSizeTiny
        }
        Loader {
            id: editorLoader
            width: parent.width
            visible: row.edited
            active: row.edited || row.__editorWanted
            sourceComponent: editorComponent
        }
    }

    Component {
        id: editorComponent
        TextArea {
            objectName: "subtitleTextArea" + row.index
            // A row made again while edited (scrolled away and back) edits the stored text.
            text: row.subtitleText
            wrapMode: TextEdit.Wrap
            padding: 0
            leftPadding: 0
            rightPadding: 0
            topPadding: 0
            bottomPadding: 0
            background: null
            selectByMouse: true
            selectionColor: "#ff3266d0"
            selectedTextColor: "white"
            color: NaroTheme.textColor
            font.pixelSize: NaroTheme.fontSizeTiny
            font.family: NaroTheme.currentFontFamily
        }
    }
}
