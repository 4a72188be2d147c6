import QtQuick
import Qt5Compat.GraphicalEffects

// A tinted panel background that can show a blurred copy of the region of sourceItem under it.
// sourceItem must share the coordinates of the panel's parent: the panel's x and y are read as
// source coordinates. Without a source only the fill and the overlay, both in color, are drawn.
Rectangle {
    id: root

    property real blurRadius: 32
    property real blurSamples: 16
    property alias sourceItem: capture.sourceItem
    // Capture once (true) or follow every change of the source (false).
    property bool cached: true

    color: Qt.rgba(0, 0, 0, 0.6)

    ShaderEffectSource {
        id: capture
        anchors.fill: parent
        visible: sourceItem !== null
        sourceRect: Qt.rect(root.x, root.y, root.width, root.height)
        live: !root.cached
    }

    // Built only with a source: the blur makes its shaders when it is created, which costs a
    // window that never shows a blurred source a good part of its start.
    Loader {
        anchors.fill: parent
        active: capture.sourceItem !== null
        sourceComponent: GaussianBlur {
            readonly property real blurSize: root.blurRadius / 64 * Math.min(root.blurSamples, 32)

            visible: blurSize > 0
            source: capture
            radius: blurSize
            samples: 1 + 2 * Math.ceil(blurSize)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: root.color
        opacity: root.color.a
        radius: root.radius
    }
}
