import QtQuick

// An on/off switch: a themed track and a white knob that slides to the end of isChecked. The
// owner sets isChecked in answer to clickSwitch().
Item {
    id: root

    property bool isChecked: false

    signal clickSwitch()
    signal entered()
    signal exited()

    width: 40
    height: 24

    CRectangle {
        objectName: "track"
        anchors.fill: parent
        enableMouse: true
        groupName: root.isChecked ? "switch_on_bg" : "switch_off_bg"
        radius: height / 2
        onClicked: root.clickSwitch()
        onEntered: root.entered()
        onExited: root.exited()
    }

    Rectangle {
        objectName: "knob"
        width: root.height - 4
        height: root.height - 4
        anchors.verticalCenter: parent.verticalCenter
        radius: width / 2
        color: "#FFFFFF"
        x: root.isChecked ? root.width - 2 - width : 2
        Behavior on x {
            NumberAnimation { duration: 300; easing.type: Easing.InOutQuad }
        }
    }
}
