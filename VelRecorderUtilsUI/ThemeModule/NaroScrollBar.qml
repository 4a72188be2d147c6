import QtQuick
import QtQuick.Templates as T

// The thin scroll bar: its handle fades in while the view moves and fades out 2.45 s after it
// stops. With AlwaysOn it stays shown; content that fits the view never shows it.
T.ScrollBar {
    id: control

    property int itemSize: 4

    padding: interactive ? 1 : 2
    visible: policy !== T.ScrollBar.AlwaysOff
    // Never shorter than the bar is thick, nor than a tenth of the bar.
    minimumSize: horizontal ? (width > 0 ? Math.max(height / width, 0.1) : 0.1)
                            : (height > 0 ? Math.max(width / height, 0.1) : 0.1)

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    contentItem: Rectangle {
        implicitWidth: control.itemSize
        implicitHeight: control.itemSize
        radius: control.horizontal ? implicitHeight / 2 : implicitWidth / 2
        color: control.pressed || (control.interactive && control.hovered) ? "#475159" : "#2B343B"
        opacity: 0.0
    }

    background: Rectangle {
        implicitWidth: control.itemSize
        implicitHeight: control.itemSize
        color: "transparent"
        opacity: 0.0
    }

    states: State {
        name: "active"
        when: control.policy === T.ScrollBar.AlwaysOn || (control.active && control.size < 1.0)
    }

    transitions: [
        Transition {
            to: "active"
            NumberAnimation {
                targets: [control.contentItem, control.background]
                property: "opacity"
                to: 1.0
                duration: 250
            }
        },
        Transition {
            from: "active"
            SequentialAnimation {
                PropertyAction {
                    targets: [control.contentItem, control.background]
                    property: "opacity"
                    value: 1.0
                }
                PauseAnimation { duration: 2450 }
                NumberAnimation {
                    targets: [control.contentItem, control.background]
                    property: "opacity"
                    to: 0.0
                    duration: 250
                }
            }
        }
    ]
}
