import QtQuick
import QtQuick.Controls.Basic

// A slider whose track, fill and handle take their looks from theme groups. The handle grows
// while the slider is hovered or pressed and is pushed half a radius inwards at the two ends.
Slider {
    id: control

    property int shadomSize: 8
    property int grooveSize: 3
    property int handleRaius: -1
    property int normalHandleWidth: 9
    property int normalHandleHeight: 9
    property int activeHandleWidth: 9
    property int activeHandleHeight: 9
    property int handelWidth: isHover ? activeHandleWidth : normalHandleWidth
    property int handelHeight: isHover ? activeHandleHeight : normalHandleHeight
    property bool isHover: hovered || pressed
    property int handleOffsetRate: visualPosition <= 0 ? 1 : (visualPosition >= 1 ? -1 : 0)
    property string sliderBgGroupName: "slider_bg"
    property string sliderHandleBgGroupName: "slider_handle_bg"
    property string sliderGrooveBgGroupName: "slider_groove_bg"
    property string sliderGrooveFillGroupName: "transparent_bg"
    property alias handleRect: handleItem


    signal handleHovered(bool isHover)

    from: 0
    to: 100

    background: Item {
        x: 0
        y: 0
        width: control.width
        height: control.height

        CRectangle {
            objectName: "track"
            anchors.centerIn: parent
            width: control.horizontal ? control.width : control.grooveSize
            height: control.horizontal ? control.grooveSize : control.height
            radius: control.grooveSize / 2
            groupName: control.sliderBgGroupName
            state: control.isHover ? "hover" : "normal"
            enabled: control.enabled
        }

        ERoundShape {
            objectName: "fill"
            radius: control.grooveSize / 2
            enabled: control.enabled
            x: control.horizontal ? 0 : (control.width - control.grooveSize) / 2
            y: control.horizontal ? (control.height - control.grooveSize) / 2 : control.height - height
            width: control.horizontal ? control.visualPosition * control.width : control.grooveSize
            height: control.horizontal ? control.grooveSize : (1 - control.visualPosition) * control.height
            // The gradient lies over the groove as a sibling: an effect inside its own source
            // would read the texture it draws into.
            contentItem: Component {
                Item {
                    CRectangle {
                        id: grooveBg
                        anchors.fill: parent
                        state: parent.state
                        groupName: control.sliderGrooveBgGroupName
                        radius: control.grooveSize / 2
                    }
                    CLinearGradient {
                        anchors.fill: grooveBg
                        source: grooveBg
                        state: grooveBg.state
                        groupName: control.sliderGrooveFillGroupName
                    }
                }
            }
        }

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            propagateComposedEvents: true
            cursorShape: containsMouse ? Qt.PointingHandCursor : Qt.ArrowCursor
            onPressed: mouse => mouse.accepted = false
        }
    }

    handle: CRectangle {
        id: handleItem
        objectName: "handle"
        groupName: control.sliderHandleBgGroupName
        enabled: control.enabled
        width: control.handelWidth
        height: control.handelHeight
        radius: control.handleRaius < 0 ? control.handelWidth / 2 : control.handleRaius
        x: control.horizontal
           ? control.visualPosition * control.width - width / 2 + radius / 2 * control.handleOffsetRate
           : (control.width - width) / 2
        y: control.horizontal
           ? (control.height - height) / 2
           : control.visualPosition * control.height - height / 2 + radius / 2 * control.handleOffsetRate
        scale: control.isHover ? 1.3 : 1
        Behavior on scale {
            NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
        }

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            propagateComposedEvents: true
            onPressed: mouse => mouse.accepted = false
            onContainsMouseChanged: control.handleHovered(containsMouse)
        }
    }
}
