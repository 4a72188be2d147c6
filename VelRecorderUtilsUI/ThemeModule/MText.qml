import QtQuick
import "LookState.js" as LookState

// A text whose colour follows its look state, with an optional mouse area that drives the
// state; captions of MRectangle buttons bind their state to the button's instead.
Text {
    id: root

    property bool enableMouse: false
    property bool enableAnimation: false
    property alias mouseArea: mouseArea

    property string normalColor: ""
    property string hoverColor: ""
    property string pressColor: ""
    property string disableColor: ""

    signal clicked()
    signal entered()
    signal exited()
    signal pressed()
    signal released()

    state: "normal"
    color: LookState.pick(enabled, state, normalColor, hoverColor, pressColor, disableColor)

    Behavior on color {
        enabled: root.enableAnimation
        ColorAnimation { duration: 200; easing.type: Easing.InOutQuad }
    }

    LookStateMouseArea {
        id: mouseArea
    }
}
