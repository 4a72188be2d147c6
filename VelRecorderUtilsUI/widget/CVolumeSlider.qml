import QtQuick
import QtQuick.Templates as T

// A level from 0 to 100 in whole steps: a thin themed track and fill, a themed 16 x 16 handle
// that changes picture while the pointer is over the slider, and the value in a bubble above
// the handle while pressed. The wheel leaves the value alone.
T.Slider {
    id: control

    property int lineHight: 2
    property bool enableBehavior: true

    from: 0
    to: 100
    value: 0
    stepSize: 1
    padding: 8
    wheelEnabled: false
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitHandleWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitHandleHeight + topPadding + bottomPadding)

    background: Item {
        x: control.leftPadding + (control.horizontal ? 0 : (control.availableWidth - width) / 2)
        y: control.topPadding + (control.horizontal ? (control.availableHeight - height) / 2 : 0)
        width: control.horizontal ? control.availableWidth : implicitWidth
        height: control.horizontal ? implicitHeight : control.availableHeight
        scale: control.horizontal && control.mirrored ? -1 : 1

        CRectangle {
            objectName: "track"
            groupName: "slider_volume_bg"
            enabled: control.enabled
            x: control.horizontal ? 0 : (parent.width - width) / 2
            y: control.horizontal ? (parent.height - height) / 2 : 0
            width: control.horizontal ? parent.width : control.lineHight
            height: control.horizontal ? control.lineHight : parent.height
        }
        CRectangle {
            objectName: "fill"
            groupName: "slider_volume_groove_bg"
            enabled: control.enabled
            x: control.horizontal ? 0 : (parent.width - width) / 2
            y: control.horizontal ? (parent.height - height) / 2 : control.visualPosition * parent.height
            width: control.horizontal ? control.position * parent.width : control.lineHight
            height: control.horizontal ? control.lineHight : control.position * parent.height

            Behavior on width {
                enabled: control.horizontal && control.enableBehavior
                NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
            }
        }
    }

    handle: CImage {
        objectName: "handle"
        width: 16
        height: 16
        groupName: control.hovered ? "slider_handle_hover" : "slider_handle"
        enabled: control.enabled
        x: control.leftPadding + (control.horizontal ? control.visualPosition * (control.availableWidth - 16)
                                                     : (control.availableWidth - 16) / 2)
        y: control.topPadding + (control.horizontal ? (control.availableHeight - 16) / 2
                                                    : control.visualPosition * (control.availableHeight - 16))

        CValueTips {
            objectName: "valueTips"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.top
            anchors.bottomMargin: 4
            visible: control.pressed
            text: String(control.value)
        }

        HoverHandler {
            cursorShape: control.pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
        }
    }
}
