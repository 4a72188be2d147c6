import QtQuick
import "LookState.js" as LookState

// A picture whose source follows its look state. While forbidden it shows the disabled picture
// and ignores presses, releases, clicks, entering and leaving, but still reports moves and
// press-and-hold.
Image {
    id: root

    property bool forbidden: false
    property bool enableMouse: false
    property alias pressAndHoldInterval: mouseArea.pressAndHoldInterval
    property alias containsMouse: mouseArea.containsMouse

    property string normalImage: ""
    property string hoverImage: ""
    property string pressImage: ""
    property string disableImage: ""

    signal clicked()
    signal entered()
    signal exited()
    signal released()
    signal pressAndHold()
    signal pressed(var mouse)
    signal positionChanged(var mouse)

    state: "normal"
    asynchronous: true
    source: LookState.pick(enabled && !forbidden, state, normalImage, hoverImage, pressImage,
                           disableImage)

    LookStateMouseArea {
        id: mouseArea
        forbidden: root.forbidden
        pressedWithEvent: true
        onPressAndHold: root.pressAndHold()
        onPositionChanged: mouse => root.positionChanged(mouse)
    }
}
