import QtQuick
import VelRecorderUtilsUI

// The close button of the shared windows' title bars: a cross that turns red under the pointer.
GlyphButton {
    objectName: "closeButton"

    fontText: "\ue617"
    toolTipText: qsTranslate("QObject", "Close")
    backgroundColor: pressed || hovered ? NaroTheme.redColorHigh : "transparent"
    color: pressed || hovered ? "#FFFFFF" : NaroTheme.contrastAltCenterColor
}
