import QtQuick
import QtQuick.Controls

// A tooltip with a themed label and background. It takes no input, so both look up their
// "disable" looks.
ToolTip {
    id: root

    leftPadding: 16
    rightPadding: 16
    topPadding: 8
    bottomPadding: 8
    delay: 100
    enabled: false

    contentItem: CTextView {
        text: root.text
        groupName: "tooltip_txt"
    }
    background: CRectangle {
        groupName: "tooltip_bg"
    }
}
