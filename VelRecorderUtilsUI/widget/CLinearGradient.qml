import QtQuick
import Qt5Compat.GraphicalEffects
import Toou2D

// A two-stop linear gradient over its source, colours and end points from the theme files. An
// end coordinate below 0 stands for the item's own width or height.
LinearGradient {
    id: root

    property alias groupName: binder.groupName

    state: "normal"
    onGroupNameChanged: binder.initialize()

    start: Qt.point(binder.gradientStartX, binder.gradientStartY)
    end: Qt.point(binder.gradientEndX >= 0 ? binder.gradientEndX : width,
                  binder.gradientEndY >= 0 ? binder.gradientEndY : height)
    gradient: Gradient {
        GradientStop { id: startStop; position: 0.0 }
        GradientStop { id: stopStop; position: 1.0 }
    }

    TThemeBinder {
        id: binder
        className: "CLinearGradient"
        state: root.enabled ? root.state : "disable"

        property int gradientStartX: 0
        property int gradientEndX: 0
        property int gradientStartY: 0
        property int gradientEndY: 0
        property alias gradientStartColor: startStop.color
        property alias gradientStopColor: stopStop.color

        Component.onCompleted: initialize()
    }
}
