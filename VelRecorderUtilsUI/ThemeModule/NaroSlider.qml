import QtQuick
import QtQuick.Templates as T
import VelRecorderUtilsUI

// The value slider: a thin track, the processed part up to the value, a round handle. State
// "blue" is the accent look of the editor's panels. The handle can hide while the pointer is
// away, and the processed part can then glide to a new value.
T.Slider {
    id: control

    property bool enableBehavior: false
    property color handleColor: !enabled ? NaroTheme.systemAltColor
        : hovered ? NaroTheme.contrastAltHighColor : "#BBBEC0"
    property color processColor: handleColor
    property color backgroundColor: NaroTheme.aideAltMediumColor
    property bool autoHideHandle: false
    property int lineHight: (hovered || sliderHandle.visible) ? 4 : 2
    property int handleWidth: hovered ? 14 : 10

    from: 0
    to: 100
    value: 0
    padding: 0
    topPadding: 0
    bottomPadding: 0
    hoverEnabled: true

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitHandleWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitHandleHeight + topPadding + bottomPadding)

    // Pointing hand over the whole control; takes no input of its own.
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    handle: Rectangle {
        id: sliderHandle
        implicitWidth: control.handleWidth
        implicitHeight: implicitWidth
        radius: width / 2
        color: control.handleColor
        visible: control.hovered || control.pressed || !control.autoHideHandle
        x: control.horizontal
           ? control.leftPadding + control.visualPosition * (control.availableWidth - width)
           : control.leftPadding + (control.availableWidth - width) / 2
        y: control.horizontal
           ? control.topPadding + (control.availableHeight - height) / 2
           : control.topPadding + control.visualPosition * (control.availableHeight - height)
    }

    background: Item {
        id: bars
        implicitWidth: control.horizontal ? 200 : 16
        implicitHeight: control.horizontal ? 16 : 200
        x: control.horizontal ? control.leftPadding
                              : control.leftPadding + (control.availableWidth - width) / 2
        y: control.horizontal ? control.topPadding + (control.availableHeight - height) / 2
                              : control.topPadding
        width: control.horizontal ? control.availableWidth : implicitWidth
        height: control.horizontal ? implicitHeight : control.availableHeight
        // Right to left: reflected about the centre, so the processed part fills from the right.
        transform: Scale {
            origin.x: bars.width / 2
            origin.y: bars.height / 2
            xScale: control.horizontal && control.mirrored ? -1 : 1
            yScale: xScale
        }

        Rectangle {
            id: track
            radius: 2
            color: control.backgroundColor
            x: control.horizontal ? 0 : (bars.width - width) / 2
            y: control.horizontal ? (bars.height - height) / 2 : 0
            width: control.horizontal ? bars.width : control.lineHight
            height: control.horizontal ? control.lineHight : bars.height
        }

        Rectangle {
            id: processed
            radius: 2
            color: control.processColor
            x: control.horizontal ? 0 : (bars.width - width) / 2
            y: control.horizontal ? (bars.height - height) / 2 : control.visualPosition * bars.height
            width: control.horizontal ? control.position * bars.width : control.lineHight
            height: control.horizontal ? control.lineHight : control.position * bars.height

            Behavior on width {
                enabled: control.enableBehavior && control.horizontal && !sliderHandle.visible
                NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
            }
        }
    }

    states: State {
        name: "blue"
        PropertyChanges {
            target: control
            lineHight: 6
            handleWidth: control.hovered ? 16 : 14
            handleColor: control.enabled ? NaroTheme.mainColor : NaroTheme.systemAltColor
            backgroundColor: "#2B3443"
        }
    }
}
