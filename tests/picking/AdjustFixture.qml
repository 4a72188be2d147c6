import QtQuick
import QtQuick.Window
import "qrc:/qml/PublicUI"

// Handles around a 400 x 200 area that resize a 1600 x 900 rectangle object.
Window {
    width: 600
    height: 400
    x: 100
    y: 100
    visible: true
    flags: Qt.FramelessWindowHint
    color: "#202020"

    property alias target: target
    property alias adjust: adjust

    Item { id: target; x: 100; y: 100; width: 1600; height: 900; visible: false }

    AdjustSizeItem {
        id: adjust
        objectName: "adjust"
        x: 100
        y: 100
        width: 400
        height: 200
        window: target
    }
}
