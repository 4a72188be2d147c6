import QtQuick
import Qt5Compat.GraphicalEffects
import Toou2D

// A drop shadow whose colour, blur and offsets come from the theme files. The user sets the
// source and the geometry.
DropShadow {
    id: root

    property alias groupName: binder.groupName

    state: "normal"
    onGroupNameChanged: binder.initialize()

    TThemeBinder {
        id: binder
        className: "CDropShadow"
        state: root.enabled ? root.state : "disable"

        property alias color: root.color
        property alias radius: root.radius
        property alias samples: root.samples
        property alias verticalOffset: root.verticalOffset
        property alias horizontalOffset: root.horizontalOffset

        Component.onCompleted: initialize()
    }
}
