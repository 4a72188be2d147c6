import QtQuick

// A mouse area that tells a single click from a double click by counting releases: a series
// ends 300 ms after its last release; two or more releases in it give a double at each one.
MouseArea {
    id: root

    property int releasedCount: 0

    signal clickedSingle()
    signal clickedDouble()

    onReleased: {
        releasedCount += 1
        timer.restart()
        if (releasedCount >= 2)
            clickedDouble()
    }

    Timer {
        id: timer
        interval: 300
        repeat: false
        onTriggered: {
            if (root.releasedCount < 2)
                root.clickedSingle()
            root.releasedCount = 0
        }
    }
}
