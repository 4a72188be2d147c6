import QtQuick

// Marks the left edge of a window's system title area. It draws nothing and has no size of its
// own; its owner connects closeClicked, which nothing here emits.
Item {
    property var win
    property int cap: 0

    signal closeClicked()

    visible: false
}
