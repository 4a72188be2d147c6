import QtQuick
import Qt5Compat.GraphicalEffects

// A check box of a themed background with a gradient fill and a themed cover that shrinks to
// half its size when selected and grows back when deselected.
Item {
    id: root

    property bool select: false
    property int animDuration: 200
    property string bgGroupName: "anim_checkbox_bg"
    property string fillGroupName: "checkbox_fill_bg"
    property string animSelectConverGroupName: "anim_checkbox_select_cover"
    property string animUnSelectConverGroupName: "anim_checkbox_unselect_cover"

    signal clicked()

    function choose() {
        select = true
    }
    function unchoose() {
        select = false
    }

    onSelectChanged: {
        zoomIn.stop()
        zoomOut.stop()
        if (select)
            zoomIn.start()
        else
            zoomOut.start()
    }

    // The background and its gradient, clipped together to the background's rounded shape.
    // The gradient lies over the background as a sibling: an effect inside its own source
    // would read the texture it draws into.
    Item {
        anchors.fill: parent
        layer.enabled: rect.radius > 0
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: rect.width
                height: rect.height
                radius: rect.radius
            }
        }

        CRectangle {
            id: rect
            objectName: "background"
            anchors.fill: parent
            groupName: root.bgGroupName
            enableMouse: true
            onClicked: root.clicked()
        }
        CLinearGradient {
            anchors.fill: rect
            source: rect
            groupName: root.fillGroupName
        }
    }

    CRectangle {
        id: coverAnimRect
        objectName: "cover"
        anchors.centerIn: parent
        width: root.width
        height: root.height
        radius: rect.radius
        z: 1
        enableMouse: true
        groupName: root.select ? root.animSelectConverGroupName : root.animUnSelectConverGroupName
        onClicked: root.clicked()
    }

    NumberAnimation {
        id: zoomIn
        target: coverAnimRect
        property: "scale"
        to: 0.5
        duration: root.animDuration
        easing.type: Easing.InOutQuad
    }
    NumberAnimation {
        id: zoomOut
        target: coverAnimRect
        property: "scale"
        to: 1
        duration: root.animDuration
        easing.type: Easing.InOutQuad
    }
}
