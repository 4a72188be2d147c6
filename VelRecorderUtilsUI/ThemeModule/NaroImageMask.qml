import QtQuick
import Qt5Compat.GraphicalEffects
import VelRecorderUtilsUI

// A picture clipped to a rounded rectangle of the item's size.
NaroImage {
    id: root

    property int radius: 8

    layer.enabled: true
    layer.effect: OpacityMask {
        maskSource: Rectangle {
            width: root.width
            height: root.height
            radius: root.radius
        }
    }
}
