import QtQuick
import QtQuick.Templates as T
import VelRecorderUtilsUI

// A panel slider over one setting. Press and release call `change` with the setting's value
// and the pressed state, every move in between with the new value alone, so the helper makes
// one undo step of the whole drag.
NaroSlider {
    id: control

    property real boundValue: 0
    property var change: null

    signal dragReleased()

    state: "blue"
    stepSize: 1
    snapMode: T.Slider.SnapAlways
    value: boundValue
    implicitHeight: 16

    onPressedChanged: {
        if (change)
            change(boundValue, pressed)
        if (!pressed)
            dragReleased()
    }
    onValueChanged: {
        if (pressed && change && value !== boundValue)
            change(value)
    }
}
