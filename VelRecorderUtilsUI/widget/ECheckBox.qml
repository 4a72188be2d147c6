import QtQuick

// A check box drawn by one themed picture: the half-checked group wins over the checked one.
// It reports clicks and never changes checked or half itself.
Item {
    id: root

    property bool checked: false
    property bool half: false
    property bool forbidden: false
    property string noCheckedGroupName: "checkbox_no_checked"
    property string hasCheckedGroupName: "checkbox_has_checked"
    property string halfCheckedGroupName: "checkbox_half_checked"

    signal clicked()
    signal entered()
    signal exited()

    CImage {
        id: image
        objectName: "image"
        anchors.centerIn: parent
        enableMouse: true
        enabled: root.enabled
        forbidden: root.forbidden
        groupName: root.half ? root.halfCheckedGroupName
                             : (root.checked ? root.hasCheckedGroupName : root.noCheckedGroupName)
        onClicked: root.clicked()
        onEntered: root.entered()
        onExited: root.exited()
    }
}
