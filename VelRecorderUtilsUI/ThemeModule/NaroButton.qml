import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import VelRecorderUtilsUI

// The themed push button. A screen picks a look through `state`; the looks' property changes
// win over the screen's own bindings while they are active. Mouse input is swallowed until the
// event loop has run once after creation, and again from the start of destruction, so a click
// never reaches a button whose bindings and handlers are half set up or half torn down.
T.Button {
    id: control

    property int backgroundImplicitWidth: 32
    property int alignment: Qt.AlignHCenter | Qt.AlignVCenter
    property int radius: NaroTheme.radiusS
    property int borderWidth: 0
    property color borderColor: "transparent"
    property color backgroundColor: !control.enabled ? NaroTheme.aideAltMediumColor
        : (control.down || control.hovered || control.checked || control.highlighted)
          ? NaroTheme.aideLowColor : NaroTheme.aideAltMediumColor
    property real backgroundOpacity: control.enabled ? 1.0 : 0.8
    property real textOpacity: control.enabled ? 1.0 : 0.3
    property color downColor: NaroTheme.textColor
    property color color: !control.enabled ? NaroTheme.textAltHighColor
        : (control.checked || control.pressed) ? control.downColor : NaroTheme.textColor
    property bool __componentCompleted: false
    property bool __isDestroying: false

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    font.family: NaroTheme.currentFontFamily
    padding: 8
    spacing: 8
    focusPolicy: Qt.NoFocus
    icon.width: 28
    icon.height: 28
    icon.color: !control.enabled ? NaroTheme.systemAltMediumColor
        : (control.down || control.checked || control.highlighted) ? control.downColor
        : control.hovered ? NaroTheme.systemAltHighColor : NaroTheme.systemAltLowColor

    contentItem: IconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: control.color
        alignment: control.alignment
        opacity: control.textOpacity
    }

    background: Rectangle {
        implicitWidth: control.backgroundImplicitWidth
        implicitHeight: 32
        radius: control.radius
        color: control.backgroundColor
        border.color: control.borderColor
        border.width: control.borderWidth
        opacity: control.backgroundOpacity
    }

    MouseArea {
        id: safetyBarrier
        anchors.fill: parent
        z: 999
        enabled: !control.__componentCompleted || control.__isDestroying
        visible: enabled
        hoverEnabled: false
        preventStealing: true
        propagateComposedEvents: false
        onPressed: mouse => {
            mouse.accepted = true
            console.warn("NaroButton: Event blocked - component not safe (pressed)")
        }
        onReleased: mouse => { mouse.accepted = true }
        onClicked: mouse => {
            mouse.accepted = true
            console.warn("NaroButton: Click blocked - component not safe")
        }
        onDoubleClicked: mouse => {
            mouse.accepted = true
            console.warn("NaroButton: Double-click blocked - component not safe")
        }
        onPressAndHold: mouse => { mouse.accepted = true }
        onWheel: wheel => { wheel.accepted = true }
    }

    Component.onCompleted: {
        Qt.callLater(() => {
            if (control && !control.__isDestroying)
                control.__componentCompleted = true
        })
    }
    Component.onDestruction: {
        __isDestroying = true
        __componentCompleted = false
    }

    states: [
        // Any other name gives the base look; "Default" is the one screens use for it.
        State { name: "Default" },
        State {
            name: "Confirm"
            PropertyChanges {
                target: control
                backgroundColor: !control.enabled ? NaroTheme.mainColorHigh
                    : (control.down || control.hovered || control.checked || control.highlighted)
                      ? NaroTheme.mainColor : NaroTheme.mainColorHigh
                color: "#FFFFFF"
                opacity: control.enabled ? 1 : 0.3
                textOpacity: 1.0
                backgroundOpacity: 1.0
            }
        },
        State {
            name: "Advanced"
            PropertyChanges {
                target: control
                backgroundColor: !control.enabled ? "transparent"
                    : (control.down || control.hovered || control.checked || control.highlighted)
                      ? NaroTheme.purpleColorHigh : NaroTheme.purpleColorLow
                color: (control.enabled && (control.down || control.hovered || control.checked
                                            || control.highlighted))
                       ? NaroTheme.textColor : NaroTheme.purpleColor
            }
        },
        State {
            name: "warning"
            PropertyChanges {
                target: control
                backgroundColor: !control.enabled ? "#66FF4848"
                    : (control.down || control.checked || control.highlighted) ? "#FF2E2E"
                    : control.hovered ? "#FF6161" : NaroTheme.redColor
                color: !control.enabled ? NaroTheme.contrastMediumHighColor : NaroTheme.textColor
            }
        },
        State {
            name: "Border"
            PropertyChanges {
                target: control
                backgroundColor: !control.enabled ? NaroTheme.contrastMediumLowColor
                    : (control.down || control.hovered || control.checked || control.highlighted)
                      ? NaroTheme.purpleColorLow : "transparent"
                color: !control.enabled ? NaroTheme.contrastMediumHighColor : NaroTheme.purpleColor
                borderWidth: 1
                borderColor: !control.enabled ? NaroTheme.borderColor
                    : control.down ? NaroTheme.purpleColorHigh : NaroTheme.purpleColor
            }
        }
    ]
}
