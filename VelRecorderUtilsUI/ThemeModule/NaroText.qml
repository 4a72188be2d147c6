import QtQuick
import VelRecorderUtilsUI

// The themed label. Plain text by default: rich-text parsing costs time and caches badly, so the
// few texts with links or markup ask for it themselves.
Text {
    color: NaroTheme.textColor
    elide: Text.ElideRight
    font.pixelSize: NaroTheme.fontSizeTiny
    font.family: NaroTheme.currentFontFamily
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignLeft
    textFormat: Text.PlainText
}
