import QtQuick
import Qt5Compat.GraphicalEffects
import "LookState.js" as LookState

// A two-stop linear gradient whose colours follow its look state; by default it runs from the
// left edge to the right edge. A negative end coordinate stands for the item's width or height.
LinearGradient {
    id: root

    property int gradientStartX: 0
    property int gradientEndX: -1
    property int gradientStartY: 0
    property int gradientEndY: 0

    property string normalStartColor: "#2F46F5"
    property string hoverStartColor: "#2F46F5"
    property string pressStartColor: "#2F46F5"
    property string disableStartColor: "#2F46F5"

    property string normalStopColor: "#4982FF"
    property string hoverStopColor: "#4982FF"
    property string pressStopColor: "#4982FF"
    property string disableStopColor: "#4982FF"

    state: "normal"
    start: Qt.point(gradientStartX, gradientStartY)
    end: Qt.point(gradientEndX >= 0 ? gradientEndX : width, gradientEndY >= 0 ? gradientEndY : height)
    gradient: Gradient {
        GradientStop {
            position: 0.0
            color: LookState.pick(root.enabled, root.state, root.normalStartColor,
                                  root.hoverStartColor, root.pressStartColor, root.disableStartColor)
        }
        GradientStop {
            position: 1.0
            color: LookState.pick(root.enabled, root.state, root.normalStopColor,
                                  root.hoverStopColor, root.pressStopColor, root.disableStopColor)
        }
    }
}
