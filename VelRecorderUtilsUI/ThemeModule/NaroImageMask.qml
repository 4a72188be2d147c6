import QtQuick
import VelRecorderUtilsUI

// A picture clipped to a rounded rectangle of the item's size. The corners are cut by one
// shader over the picture's layer: a mask item and a second layer for it cost every picture in
// a list a render pass and a texture more.
NaroImage {
    id: root

    property int radius: 8

    layer.enabled: true
    layer.effect: ShaderEffect {
        readonly property size itemSize: Qt.size(width, height)
        readonly property real radius: Math.max(0, Math.min(root.radius, width / 2, height / 2))
        fragmentShader: "qrc:/VelRecorderUtilsUI/shaders/roundedmask.frag.qsb"
    }
}
