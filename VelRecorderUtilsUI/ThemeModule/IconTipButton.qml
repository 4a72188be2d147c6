import QtQuick
import VelRecorderUtilsUI

// A NaroFontButton that explains itself in a tooltip while the pointer rests on it.
NaroFontButton {
    id: root

    property string toolTipText: ""
    property bool toolTipValid: true

    NaroToolTip {
        text: root.toolTipText
        visible: root.toolTipValid && root.enabled && root.button.hovered && !root.button.down
                 && root.toolTipText !== ""
    }
}
