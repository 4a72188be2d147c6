import QtQuick
import QtQuick.Templates as T

// A fixed-size switch whose look follows `isChecked`, set by its owner, and nothing else. A
// click still toggles the template's `checked`; owners take that change as the user's toggle
// and answer by changing `isChecked`.
T.Switch {
    id: control

    property int indicatorWidth: 16
    property int indicatorHeight: 16
    property int indicatorRadius: 6
    property int backgroundRadius: 8
    property bool isChecked: false
    property string checkedBackgroundColor: "#FF3B76FF"
    property string nocheckedBackgroundColor: "#FF1E252E"
    property string checkedBackgroundBorderColor: ""
    property string nocheckedBackgroundBorderColor: ""
    property string normalIndicatorColor: "#ffffff"
    property string downIndicatorColor: "#ffffff"
    property string normalIndicatorBorderColor: ""
    property string downIndicatorBorderColor: ""

    function colorOf(text) {
        return text === "" ? "transparent" : text
    }

    width: 36
    height: 20

    background: Rectangle {
        radius: control.backgroundRadius
        color: control.colorOf(control.isChecked ? control.checkedBackgroundColor
                                                 : control.nocheckedBackgroundColor)
        border.color: control.colorOf(control.isChecked ? control.checkedBackgroundBorderColor
                                                        : control.nocheckedBackgroundBorderColor)
        border.width: control.checkedBackgroundBorderColor !== "" ? 1 : 0

        Behavior on color { ColorAnimation { duration: 200 } }
        Behavior on border.color { ColorAnimation { duration: 200 } }
    }

    indicator: Rectangle {
        readonly property int gap: Math.trunc((control.height - control.indicatorHeight) / 2)

        parent: control
        width: control.indicatorWidth
        height: control.indicatorHeight
        radius: control.indicatorRadius
        x: control.isChecked ? control.width - control.indicatorWidth - gap : gap
        y: gap
        color: control.colorOf(control.down ? control.downIndicatorColor : control.normalIndicatorColor)
        border.color: control.colorOf(control.down ? control.downIndicatorBorderColor
                                                   : control.normalIndicatorBorderColor)
        border.width: control.downIndicatorBorderColor !== "" ? 1 : 0

        Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.Linear } }
    }
}
