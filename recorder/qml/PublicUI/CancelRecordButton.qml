import QtQuick
import VelRecorderUtilsUI

// The round close button of the picking screens.
NaroButton {
    id: cancelButton

    width: 40
    height: 40
    padding: 0
    contentItem: NaroFontText {
        text: "\ue617"
        font.pixelSize: 20
        color: NaroTheme.textColor
    }
    background: Rectangle {
        radius: width / 2
        color: cancelButton.hovered || cancelButton.pressed || cancelButton.down ? "#2b3443"
                                                                                 : NaroTheme.aideAltMediumColor
    }
}
