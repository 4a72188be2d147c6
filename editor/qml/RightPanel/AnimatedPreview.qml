import QtQuick

// The animated example of the hovered option, opened below its row.
Column {
    id: preview

    property string source: ""
    readonly property bool wanted: source !== ""

    width: parent ? parent.width : 0

    Item {
        width: 1
        height: preview.wanted ? 12 : 0
        Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    }
    Item {
        id: area
        width: parent.width
        height: preview.wanted ? 48 : 0
        clip: true
        Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        AnimatedImage {
            anchors.centerIn: parent
            width: 274
            height: 48
            visible: area.height === 48
            playing: visible
            source: visible ? preview.source : ""
        }
    }
}
