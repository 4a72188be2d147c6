import QtQuick
import VelRecorderUtilsUI

// Track and knob of NaroSwitch. The knob's centre sits on the switch's visual position, kept
// 2 px from either end; it glides there unless the switch is pressed, so a drag tracks the
// pointer.
Item {
    id: indicator

    property Item control

    implicitWidth: 36
    implicitHeight: 20

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: !indicator.control || !indicator.control.enabled ? NaroTheme.contrastMediumHighColor
            : indicator.control.pressed ? NaroTheme.systemAltColor
            : indicator.control.checked ? NaroTheme.blueColor : NaroTheme.contrastMediumHighColor
    }

    Rectangle {
        id: knob
        width: 16
        height: 16
        radius: 8
        y: (indicator.height - 16) / 2
        x: Math.max(2, Math.min(indicator.width - 16 - 2,
                                (indicator.control ? indicator.control.visualPosition : 0)
                                * indicator.width - 16 / 2))
        color: NaroTheme.contrastAltHighColor

        Behavior on x {
            enabled: !indicator.control || !indicator.control.pressed
            SmoothedAnimation { velocity: 200 }
        }
    }
}
