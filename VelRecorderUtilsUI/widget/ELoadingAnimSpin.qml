import QtQuick

// A spinner of twelve white ticks whose brightness falls off tick by tick, stepping 30 degrees
// clockwise every 64 ms while visible.
Item {
    id: root

    property int rotationBase: 0
    property int diaSpace: 10
    property int apartAngle: 30
    property int lineHeight: 5
    property int lineWidth: 2

    width: diaSpace + 2 * lineHeight
    height: diaSpace + 2 * lineHeight

    Timer {
        interval: 64
        repeat: true
        running: root.visible
        onTriggered: {
            const next = root.rotationBase + 30
            root.rotationBase = next >= 360 ? 0 : next
        }
    }

    Component {
        id: rectComponent
        Rectangle {
            width: root.lineWidth
            height: root.lineHeight
            color: "#ffffff"
            radius: root.lineWidth / 2
            opacity: parent ? parent.opacityValue : 1
        }
    }

    Repeater {
        model: 6
        Column {
            required property int index
            anchors.centerIn: parent
            spacing: root.diaSpace
            rotation: root.rotationBase + root.apartAngle * index

            Loader {
                property real opacityValue: 1 - 0.05 * parent.index
                sourceComponent: rectComponent
            }
            Loader {
                property real opacityValue: 1 - 0.05 * (parent.index + 6)
                sourceComponent: rectComponent
            }
        }
    }
}
