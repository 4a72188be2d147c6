import QtQuick
import QtTest
import VelRecorderUtilsUI

TestCase {
    name: "NaroTheme"

    readonly property var fixedColours: [
        "yellowColor2", "purpleColorHigh", "purpleColorHigh2", "purpleColor", "purpleColorLow",
        "redColorHigh", "redColor", "redColorLow", "redColorHigh2", "redColorHigh3",
        "redAltColorHigh", "redAltColor", "redAltColorLow", "yellowColor", "greenColorHigh",
        "greenColor", "forestGreenColor", "brownColor", "blueColor", "blueColorLow",
        "blueColorHigh", "urlLinkColor", "naroTransparent"
    ]

    function init() {
        NaroTheme.currentTheme = 1
    }

    function paletteSnapshot() {
        const snapshot = {}
        for (const row of test_palette_data())
            snapshot[row.tag] = String(NaroTheme[row.tag])
        return snapshot
    }

    // Runs first (alphabetical order): what the first user of the singleton sees.
    function test_a_first_use() {
        compare(NaroTheme.currentTheme, 1)
        compare(NaroTheme.objectName, "themeConfig")
        compare(NaroTheme.textColor, Qt.color("#1A1A1A"))
        compare(NaroTheme.backgroundColor, Qt.color("#FFFFFF"))
        compare(NaroTheme.contrastAltHighColor, Qt.color("#FF000000"))
        compare(NaroTheme.themes.count, 2)
    }

    function test_palette_data() {
        return [
            { tag: "backgroundHighColor", dark: "#FC191E22", light: "#F5F6F8" },
            { tag: "backgroundColor", dark: "#0A0A0A", light: "#FFFFFF" },
            { tag: "textHighColor", dark: "#B5B5B5", light: "#222222" },
            { tag: "textColor", dark: "#FFFFFF", light: "#1A1A1A" },
            { tag: "textLowColor", dark: "#838383", light: "#8A8F99" },
            { tag: "textAltMediumColor", dark: "#B2FFFFFF", light: "#B2FFFFFF" },
            { tag: "textAltHighColor", dark: "#7FFFFFFF", light: "#7FFFFFFF" },
            { tag: "textAltColor", dark: "#33FFFFFF", light: "#33FFFFFF" },
            { tag: "tooltipTextColor", dark: "#1A1A1A", light: "#1A1A1A" },
            { tag: "borderColor", dark: "#1AFFFFFF", light: "#1A000000" },
            { tag: "borderLowColor", dark: "#33FFFFFF", light: "#33000000" },
            { tag: "splitLineHighColor", dark: "#FF424242", light: "#FFE0E0E0" },
            { tag: "splitLineColor", dark: "#353535", light: "#E5E7EB" },
            { tag: "splitLineLowColor", dark: "#FF1A1A1A", light: "#FFF0F0F0" },
            { tag: "mainColorHigh", dark: "#2E4BFF", light: "#2E4BFF" },
            { tag: "mainColor", dark: "#3B76FF", light: "#3B76FF" },
            { tag: "mainColorLow", dark: "#2F46F5", light: "#2F46F5" },
            { tag: "mainAltColorAlt", dark: "#4982FF", light: "#4982FF" },
            { tag: "aideColor", dark: "#00DEC0", light: "#00DEC0" },
            { tag: "aideHightColor", dark: "#B92BF5", light: "#B92BF5" },
            { tag: "aideLowColor", dark: "#1AA1BBFF", light: "#1AA1BBFF" },
            { tag: "aideAltColor", dark: "#191E22", light: "#FFFFFF" },
            { tag: "aideAltHight", dark: "#070906", light: "#FFFFFF" },
            { tag: "aideAltLowColor", dark: "#13171A", light: "#F2F3F5" },
            { tag: "aideAltMediumColor", dark: "#1E252E", light: "#FFFFFF" },
            { tag: "aideAltMediumHightColor", dark: "#1E252E", light: "#FFFFFF" },
            { tag: "tooltipColor", dark: "#FFA600", light: "#FFA600" },
            { tag: "tooltipLowColor", dark: "#FFDD4B39", light: "#FFDD4B39" },
            { tag: "systemAltHighColor", dark: "#000000", light: "#000000" },
            { tag: "systemAltColor", dark: "#CC000000", light: "#CC000000" },
            { tag: "systemAltLowColor", dark: "#80000000", light: "#80000000" },
            { tag: "systemAltMediumHighColor", dark: "#4D000000", light: "#4D000000" },
            { tag: "systemAltMediumColor", dark: "#1A000000", light: "#1A000000" },
            { tag: "contrastAltHighColor", dark: "#FFFFFFFF", light: "#FF000000" },
            { tag: "contrastAltCenterColor", dark: "#B2FFFFFF", light: "#B2000000" },
            { tag: "contrastAltColor", dark: "#80FFFFFF", light: "#80000000" },
            { tag: "contrastAltLowColor", dark: "#4DFFFFFF", light: "#4D000000" },
            { tag: "contrastMediumHighColor", dark: "#33FFFFFF", light: "#33000000" },
            { tag: "contrastMediumColor", dark: "#1AFFFFFF", light: "#1A000000" },
            { tag: "contrastMediumLowColor", dark: "#0FFFFFFF", light: "#0F000000" }
        ]
    }

    function test_palette(row) {
        compare(NaroTheme[row.tag], Qt.color(row.light), "light")
        const seen = []
        const watcher = Qt.createQmlObject("import QtQuick; import VelRecorderUtilsUI; QtObject { property color value: NaroTheme."
                                           + row.tag + " }", this)
        watcher.valueChanged.connect(() => seen.push(String(watcher.value)))
        NaroTheme.currentTheme = 0
        compare(NaroTheme[row.tag], Qt.color(row.dark), "dark")
        // A binding follows the switch exactly when the two palettes differ.
        compare(seen.length, Qt.colorEqual(row.dark, row.light) ? 0 : 1)
        NaroTheme.currentTheme = 1
        compare(NaroTheme[row.tag], Qt.color(row.light), "light again")
        watcher.destroy()
    }

    function test_invalid_index_changes_nothing_data() {
        return [
            { tag: "2 from dark", from: 0, index: 2 },
            { tag: "-1 from dark", from: 0, index: -1 },
            { tag: "2 from light", from: 1, index: 2 }
        ]
    }

    function test_invalid_index_changes_nothing(row) {
        NaroTheme.currentTheme = row.from
        const before = paletteSnapshot()
        ignoreWarning(new RegExp("NaroTheme: no palette " + row.index))
        NaroTheme.currentTheme = row.index
        compare(paletteSnapshot(), before)
    }

    function test_fixed_values_do_not_follow_the_palette() {
        const before = fixedColours.map(name => String(NaroTheme[name]))
        NaroTheme.currentTheme = 0
        compare(fixedColours.map(name => String(NaroTheme[name])), before)
        compare(NaroTheme.blueColorLow, Qt.color("#333B76FF"))
        compare(NaroTheme.redColorHigh, Qt.color("#FFFF0000"))
        compare(NaroTheme.naroTransparent, Qt.color("transparent"))
        compare([NaroTheme.fontSizeLarge, NaroTheme.fontSizeBig, NaroTheme.fontSizeMedium,
                 NaroTheme.fontSizeSmall, NaroTheme.fontSize14, NaroTheme.fontSizeTiny,
                 NaroTheme.fontSizeMicro], [28, 21, 17, 15, 14, 13, 12])
        compare([NaroTheme.radiusXL, NaroTheme.radiusL, NaroTheme.radiusM, NaroTheme.radiusS],
                [16, 12, 10, 8])
    }

    function test_text_and_flags() {
        // The test's X server runs no compositing manager: no shadows and no shadow margins.
        compare(NaroTheme.layerEnable, false)
        compare(NaroTheme.currentFontFamily, "Inter")
        compare(NaroTheme.currentFontLightFamily, "Inter")
        compare(NaroTheme.currentFontSemiboldFamily, "Inter")
        compare(NaroTheme.dayMonthYearFormat, "yyyy-MM-dd")
        // The link template takes a colour and a text.
        const link = NaroTheme.urlLink.arg("#2A7DFF").arg("Home")
        verify(link.startsWith("<a href=\""), link)
        verify(link.endsWith("style=\"color:#2A7DFF\">Home</a>"), link)
    }
}
