import QtQuick
import Toou2D

// A themed text whose links take a normal, hovered or pressed colour, dark or light by the
// application theme in force.
CTextView {
    id: root

    property string colorLinkDarkNormal: "#C99DFF"
    property string colorLinkDarkHovered: "#7DF0FF"
    property string colorLinkDarkPressed: "#00A2B8"
    property string colorLinkLightNormal: "#080E1C"
    property string colorLinkLightHovered: "#0A84FF"
    property string colorLinkLightPressed: "#0066CD"

    QtObject {
        id: varItem
        property bool isPress: false
        readonly property bool isDarkSkin: TThemeManager.appTheme === "Dark"
    }

    linkColor: hoveredLink === "" ? (varItem.isDarkSkin ? colorLinkDarkNormal : colorLinkLightNormal)
             : varItem.isPress ? (varItem.isDarkSkin ? colorLinkDarkPressed : colorLinkLightPressed)
             : (varItem.isDarkSkin ? colorLinkDarkHovered : colorLinkLightHovered)

    MouseArea {
        id: linkArea
        objectName: "linkArea"
        anchors.fill: parent
        cursorShape: root.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
        onPressed: varItem.isPress = true
        onReleased: varItem.isPress = false
        onClicked: {
            if (root.hoveredLink !== "")
                root.linkActivated(root.hoveredLink)
        }
    }
}
