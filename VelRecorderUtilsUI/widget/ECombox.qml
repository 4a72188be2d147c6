import QtQuick

// The face of a drop-down button: text and arrow on a rounded themed background, as wide as
// its text needs between minWidth and maxWidth. The list itself is the caller's.
Item {
    id: root

    property alias text: label.text
    property int minWidth: 0
    property int maxWidth: 10000
    property int txtLeftEdgeGap: 14
    property int bgRadius: 0
    property int arrowRotation: 0
    property alias bgGroupName: background.groupName
    property alias iconGroupName: arrow.groupName

    signal clicked()
    signal entered()
    signal exited()

    width: Math.min(maxWidth, Math.max(minWidth, background.fullWidth))

    CRectangle {
        id: background
        objectName: "background"

        // Text, then 10 + 14 + 12 for the gap, the arrow and its margin.
        readonly property int fullWidth: Math.trunc(root.txtLeftEdgeGap + measure.contentWidth + 10 + 14 + 12)
        readonly property int isOverMaxWidth: fullWidth > root.maxWidth ? 1 : 0

        anchors.fill: parent
        enableMouse: true
        enableAnimation: false
        groupName: "combox_bg"
        radius: root.bgRadius > 0 ? root.bgRadius : root.height / 2
        onClicked: root.clicked()
        onEntered: root.entered()
        onExited: root.exited()
    }

    CTextView {
        id: label
        objectName: "label"
        anchors.left: parent.left
        anchors.leftMargin: root.txtLeftEdgeGap
        anchors.right: parent.right
        anchors.rightMargin: 4 + 20 + 8
        anchors.verticalCenter: parent.verticalCenter
        groupName: "combox_text"
        state: background.state
        enabled: background.enabled
        elide: background.isOverMaxWidth !== 0 ? Text.ElideRight : Text.ElideNone
    }

    CTextView {
        id: measure
        visible: false
        text: label.text
        groupName: "combox_text"
    }

    CImage {
        id: arrow
        objectName: "arrow"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        groupName: "combox_arrow_btn"
        rotation: root.arrowRotation
        state: background.state
        enabled: background.enabled
        visible: label.text !== ""
    }
}
