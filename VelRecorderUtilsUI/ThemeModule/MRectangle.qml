import QtQuick
import "LookState.js" as LookState

// A rectangle whose fill, border and opacity follow its look state, with an optional mouse area
// that drives the state.
Rectangle {
    id: root

    property bool forbidden: false
    property bool enableMouse: false
    property bool enableAnimation: false

    property string normalBgColor: ""
    property string hoverBgColor: ""
    property string pressBgColor: ""
    property string disableBgColor: ""

    property string normalBorderColor: ""
    property string hoverBorderColor: ""
    property string pressBorderColor: ""
    property string disableBorderColor: ""

    property real normalOpacity: 1.0
    property real hoverOpacity: 1.0
    property real pressOpacity: 1.0
    property real disableOpacity: 1.0

    property int borderWidth: (normalBorderColor || hoverBorderColor || pressBorderColor
                               || disableBorderColor) ? 1 : 0

    signal clicked()
    signal entered()
    signal exited()
    signal pressed()
    signal released()

    state: "normal"
    color: LookState.pick(enabled, state, normalBgColor, hoverBgColor, pressBgColor,
                          disableBgColor) || "transparent"
    border.color: LookState.pick(enabled, state, normalBorderColor, hoverBorderColor,
                                 pressBorderColor, disableBorderColor) || "transparent"
    border.width: borderWidth
    opacity: LookState.pickOpacity(enabled, state, normalOpacity, hoverOpacity, pressOpacity,
                                   disableOpacity)

    Behavior on color {
        enabled: root.enableAnimation
        ColorAnimation { duration: 200; easing.type: Easing.InOutQuad }
    }

    LookStateMouseArea {
        forbidden: root.forbidden
    }
}
