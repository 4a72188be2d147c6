import QtQuick
import VelRecorderUtilsUI

// The title bar's close glyph, red behind it while hovered or pressed.
IconTipButton {
    id: root

    toolTipText: qsTranslate("QObject", "Close")
    fontText: "\ue617"
    backgroundColor: root.button.enabled && (root.button.down || root.button.hovered || root.button.checked
                                             || root.button.highlighted)
                     ? NaroTheme.redColorHigh : "transparent"
}
