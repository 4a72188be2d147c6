import QtQuick

// A push button drawn from theme-bound parts: a rectangle with a gradient over it, clipped to
// corners rounded one by one, and an optional icon and a text centred as one row. The whole
// button takes one opacity per state.
Item {
    id: root

    property alias buttonText: btnText.text
    property alias buttonRadius: bg.radius
    property alias radiusCorners: bg.radiusCorners
    property alias btnIcon: btnIcon
    property alias itemList: itemList
    property string textGroupName: "highlight_button_txt_f0s14"
    property string bgGroupName: "highlight_button_bg"
    property string fillGroupName: "highlight_button_fill"
    property int gapWidth: 20
    property int minWidth: 0
    property int vOffset: 0
    property int vTextOffset: 0
    property int iconWidth: 0
    property int iconHeight: 0
    property int iconTextGap: 0
    property string iconGroupName: ""
    property bool iconAtLeft: true
    property bool enableMouse: true
    property bool enableAnimation: true
    property double normalPpacity: 1
    property double hoverPpacity: 1
    property double pressPpacity: 1
    property double disablePpacity: 1

    signal clicked()
    signal entered()
    signal exited()
    signal pressed()
    signal released()

    // Stops the label following the background's state, so the button can be destroyed while
    // its own click handling still runs.
    function willDestruction() {
        btnText.state = ""
    }

    width: Math.max(minWidth, itemList.width + 2 * gapWidth)

    Item {
        id: content
        objectName: "content"
        anchors.fill: parent
        opacity: !root.enabled ? root.disablePpacity
               : bg.state === "normal" ? root.normalPpacity
               : bg.state === "hover" ? root.hoverPpacity
               : bg.state === "press" ? root.pressPpacity
               : 1

        ERoundShape {
            id: bg
            objectName: "background"
            anchors.fill: parent
            radius: 4
            enableMouse: root.enableMouse
            enabled: root.enabled
            onClicked: root.clicked()
            onEntered: root.entered()
            onExited: root.exited()
            onPressed: root.pressed()
            onReleased: root.released()
            // The gradient lies over the rectangle as a sibling: an effect inside its own
            // source would read the texture it draws into.
            contentItem: Component {
                Item {
                    CRectangle {
                        id: bgRect
                        anchors.fill: parent
                        state: parent.state
                        groupName: root.bgGroupName
                        radius: root.buttonRadius
                        enableAnimation: root.enableAnimation
                    }
                    CLinearGradient {
                        anchors.fill: bgRect
                        source: bgRect
                        state: bgRect.state
                        groupName: root.fillGroupName
                    }
                }
            }
        }

        Row {
            id: itemList
            objectName: "row"
            anchors.centerIn: parent
            spacing: root.iconTextGap
            width: btnText.contentWidth + btnIcon.width + root.iconTextGap
            layoutDirection: root.iconAtLeft ? Qt.LeftToRight : Qt.RightToLeft

            CImage {
                id: btnIcon
                width: root.iconWidth
                height: root.iconHeight
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: root.vOffset
                groupName: root.iconGroupName
                state: bg.state
                enabled: bg.enabled
            }
            CTextView {
                id: btnText
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: root.vTextOffset !== 0 ? root.vTextOffset : root.vOffset
                groupName: root.textGroupName
                state: bg.state
                enabled: bg.enabled
            }
        }
    }
}
