import QtQuick
import QtQuick.Controls
import Toou2D

// A multi-line editor in the application's style, its text style from the theme files.
TextArea {
    id: root

    property alias groupName: binder.groupName

    focus: true
    wrapMode: TextArea.Wrap
    selectByMouse: true
    onGroupNameChanged: binder.initialize()

    TThemeBinder {
        id: binder
        className: "CTextArea"
        state: root.enabled ? "normal" : "disable"

        property int family: 0
        property alias color: root.color
        property alias bold: root.font.bold
        property alias opacity: root.opacity
        property alias weight: root.font.weight
        property alias pixelSize: root.font.pixelSize
        property alias selectionColor: root.selectionColor
        property alias selectedTextColor: root.selectedTextColor
        property alias placeholderTextColor: root.placeholderTextColor

        Component.onCompleted: {
            initialize()
            const name = fontFamilyName(family)
            if (name !== "")
                root.font.family = name
        }
    }
}
