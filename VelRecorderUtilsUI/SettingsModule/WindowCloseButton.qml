import QtQuick
import VelRecorderUtilsUI

// The close button of the shared windows' title bars: a cross that turns red under the pointer.
IconTipButton {
    id: root
    objectName: "closeButton"

    fontText: "\ue617"
    fontSize: 20
    toolTipText: qsTranslate("QObject", "Close")
    backgroundColor: button.down || button.hovered ? NaroTheme.redColorHigh : "transparent"
    color: button.down || button.hovered ? "#FFFFFF" : NaroTheme.contrastAltCenterColor
}
