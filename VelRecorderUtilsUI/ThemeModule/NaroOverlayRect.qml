import QtQuick

// The dimming rectangle behind modal popups.
Rectangle {
    color: "#80000000"
    radius: 8
}
