import QtQuick

Item {
    Rectangle {
        anchors.fill: parent
        color: "green"
    }
}
