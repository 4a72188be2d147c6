import QtQuick

// A small bubble showing a value, its picture and text from the theme files.
CImage {
    id: root

    property alias text: contentText.text

    width: 34
    height: 28
    groupName: "export_value_tips_image"

    CTextView {
        id: contentText
        anchors.fill: parent
        anchors.bottomMargin: 6
        groupName: "export_value_tips_text"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
