import QtQuick
import QtTest
import VelRecorderUtilsUI

// Defaults of the text primitives, with the fonts the build made.
Item {
    id: root
    width: 400
    height: 200

    NaroText { id: naroText; width: 300; height: 30; text: "<b>x</b>" }
    Text { id: richText; textFormat: Text.RichText; text: "<b>x</b>"; font: naroText.font }
    NaroFontText { id: fontText }
    NaroIconText { id: iconText; text: "caption"; height: 30 }
    NaroIconText { id: bigIconText; text: "caption"; height: 30; iconWidth: 24 }
    NaroLabel { id: label; text: "label" }
    MText { id: onlyNormal; text: "x"; normalColor: "#123456" }

    TestCase {
        name: "TextDefaults"
        when: windowShown

        function test_fonts_are_registered() {
            const families = Qt.fontFamilies()
            verify(families.indexOf("Inter") !== -1, "Inter")
            verify(families.indexOf("iconfont") !== -1, "iconfont")
        }

        function test_naro_text() {
            compare(naroText.color, Qt.color("#1A1A1A"))
            compare(naroText.font.pixelSize, 13)
            compare(naroText.font.family, "Inter")
            compare(naroText.elide, Text.ElideRight)
            compare(naroText.verticalAlignment, Text.AlignVCenter)
            compare(naroText.horizontalAlignment, Text.AlignLeft)
            compare(naroText.textFormat, Text.PlainText)
            // Markup is shown literally: the tags take room of their own.
            verify(naroText.contentWidth > 3 * richText.contentWidth,
                   naroText.contentWidth + " vs " + richText.contentWidth)
            NaroTheme.currentTheme = 0
            compare(naroText.color, Qt.color("#FFFFFF"))
            NaroTheme.currentTheme = 1
        }

        function test_naro_font_text() {
            compare(fontText.text, "\ue6af")
            compare(fontText.font.family, "iconfont")
            compare(fontText.font.pixelSize, 15)
            compare(fontText.horizontalAlignment, Text.AlignHCenter)
            compare(fontText.verticalAlignment, Text.AlignVCenter)
            compare(fontText.textFormat, Text.PlainText)
        }

        function test_naro_icon_text() {
            const icon = iconText.children[0]
            compare([icon.width, icon.height], [16, 16])
            compare(iconText.leftPadding, 20)
            compare(iconText.spacing, 4)
            compare(icon.x, 0)
            compare(icon.y, (iconText.height - 16) / 2)
            compare([bigIconText.iconWidth, bigIconText.iconHeight], [24, 24])
            compare(bigIconText.leftPadding, 28)
        }

        function test_naro_label() {
            compare([label.leftPadding, label.rightPadding, label.topPadding, label.bottomPadding], [6, 6, 0, 0])
            compare(label.background.color, Qt.color(NaroTheme.contrastMediumLowColor))
            compare(label.background.radius, 8)
            compare(label.background.border.width, 0)
            compare(label.color, Qt.color("#1A1A1A"))
            compare(label.font.pixelSize, 13)
            compare(label.font.family, "Inter")
            compare(label.verticalAlignment, Text.AlignVCenter)
            compare(label.implicitWidth, label.contentWidth + 12)
        }

        function test_m_text_only_normal_colour() {
            for (const state of ["normal", "hover", "press", "disable"]) {
                onlyNormal.state = state
                compare(onlyNormal.color, Qt.color("#123456"), state)
            }
            onlyNormal.enabled = false
            compare(onlyNormal.color, Qt.color("#123456"), "disabled")
            onlyNormal.enabled = true
            onlyNormal.state = "normal"
        }
    }
}
