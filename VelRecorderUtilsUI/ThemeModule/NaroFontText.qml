import QtQuick
import VelRecorderUtilsUI

// One glyph of the programs' icon font (family "iconfont"), centred; text is its code point.
NaroText {
    text: "\ue6af"
    font.family: "iconfont"
    font.pixelSize: NaroTheme.fontSizeSmall
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
