import QtQuick
import QtQuick.Window

// A 16 x 16 picture decoded at the device pixel ratio of the screen it is shown on; the
// decoding size follows the implicit size, not the size a user gives the item.
Item {
    id: root

    property alias source: image.source
    property alias cache: image.cache
    property alias status: image.status
    property alias asynchronous: image.asynchronous
    property bool svg: true
    property real _scale: Screen.devicePixelRatio

    implicitWidth: 16
    implicitHeight: 16

    Image {
        id: image
        anchors.fill: parent
        sourceSize: Qt.size(root.implicitWidth * root._scale, root.implicitHeight * root._scale)
    }
}
