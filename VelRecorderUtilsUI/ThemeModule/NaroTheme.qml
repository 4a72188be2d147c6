pragma Singleton
import QtQuick
import "BuildSettings.js" as BuildSettings

// Colours, fonts, sizes and radii of every screen. Screens bind to these properties, so a
// palette switch recolours them all at once; the light palette (index 1) is selected when the
// singleton completes, before any binding sees it.
QtObject {
    id: themeConfig
    objectName: "themeConfig"

    // 0 dark, 1 light; screens test "currentTheme === 1" for light-only literals.
    property int currentTheme: -1

    property ListModel themes: ListModel {
        ListElement {
            name: "Nomal"
            backgroundHighColor: "#FC191E22"
            backgroundColor: "#0A0A0A"
            textHighColor: "#B5B5B5"
            textColor: "#FFFFFF"
            textLowColor: "#838383"
            textAltMediumColor: "#B2FFFFFF"
            textAltHighColor: "#7FFFFFFF"
            textAltColor: "#33FFFFFF"
            tooltipTextColor: "#1A1A1A"
            borderColor: "#1AFFFFFF"
            borderLowColor: "#33FFFFFF"
            splitLineHighColor: "#FF424242"
            splitLineColor: "#353535"
            splitLineLowColor: "#FF1A1A1A"
            mainColorHigh: "#2E4BFF"
            mainColor: "#3B76FF"
            mainColorLow: "#2F46F5"
            mainAltColorAlt: "#4982FF"
            aideColor: "#00DEC0"
            aideHightColor: "#B92BF5"
            aideLowColor: "#1AA1BBFF"
            aideAltColor: "#191E22"
            aideAltHight: "#070906"
            aideAltLowColor: "#13171A"
            aideAltMediumColor: "#1E252E"
            aideAltMediumHightColor: "#1E252E"
            tooltipColor: "#FFA600"
            tooltipLowColor: "#FFDD4B39"
            systemAltHighColor: "#000000"
            systemAltColor: "#CC000000"
            systemAltLowColor: "#80000000"
            systemAltMediumHighColor: "#4D000000"
            systemAltMediumColor: "#1A000000"
            contrastAltHighColor: "#FFFFFFFF"
            contrastAltCenterColor: "#B2FFFFFF"
            contrastAltColor: "#80FFFFFF"
            contrastAltLowColor: "#4DFFFFFF"
            contrastMediumHighColor: "#33FFFFFF"
            contrastMediumColor: "#1AFFFFFF"
            contrastMediumLowColor: "#0FFFFFFF"
        }
        ListElement {
            name: "Light"
            backgroundHighColor: "#F5F6F8"
            backgroundColor: "#FFFFFF"
            textHighColor: "#222222"
            textColor: "#1A1A1A"
            textLowColor: "#8A8F99"
            textAltMediumColor: "#B2FFFFFF"
            textAltHighColor: "#7FFFFFFF"
            textAltColor: "#33FFFFFF"
            tooltipTextColor: "#1A1A1A"
            borderColor: "#1A000000"
            borderLowColor: "#33000000"
            splitLineHighColor: "#FFE0E0E0"
            splitLineColor: "#E5E7EB"
            splitLineLowColor: "#FFF0F0F0"
            mainColorHigh: "#2E4BFF"
            mainColor: "#3B76FF"
            mainColorLow: "#2F46F5"
            mainAltColorAlt: "#4982FF"
            aideColor: "#00DEC0"
            aideHightColor: "#B92BF5"
            aideLowColor: "#1AA1BBFF"
            aideAltColor: "#FFFFFF"
            aideAltHight: "#FFFFFF"
            aideAltLowColor: "#F2F3F5"
            aideAltMediumColor: "#FFFFFF"
            aideAltMediumHightColor: "#FFFFFF"
            tooltipColor: "#FFA600"
            tooltipLowColor: "#FFDD4B39"
            systemAltHighColor: "#000000"
            systemAltColor: "#CC000000"
            systemAltLowColor: "#80000000"
            systemAltMediumHighColor: "#4D000000"
            systemAltMediumColor: "#1A000000"
            contrastAltHighColor: "#FF000000"
            contrastAltCenterColor: "#B2000000"
            contrastAltColor: "#80000000"
            contrastAltLowColor: "#4D000000"
            contrastMediumHighColor: "#33000000"
            contrastMediumColor: "#1A000000"
            contrastMediumLowColor: "#0F000000"
        }
    }

    // Palette: filled from the selected element of themes.
    property color backgroundHighColor
    property color backgroundColor
    property color textHighColor
    property color textColor
    property color textLowColor
    property color textAltMediumColor
    property color textAltHighColor
    property color textAltColor
    property color tooltipTextColor
    property color borderColor
    property color borderLowColor
    property color splitLineHighColor
    property color splitLineColor
    property color splitLineLowColor
    property color mainColorHigh
    property color mainColor
    property color mainColorLow
    property color mainAltColorAlt
    property color aideColor
    property color aideHightColor
    property color aideLowColor
    property color aideAltColor
    property color aideAltHight
    property color aideAltLowColor
    property color aideAltMediumColor
    property color aideAltMediumHightColor
    property color tooltipColor
    property color tooltipLowColor
    property color systemAltHighColor
    property color systemAltColor
    property color systemAltLowColor
    property color systemAltMediumHighColor
    property color systemAltMediumColor
    property color contrastAltHighColor
    property color contrastAltCenterColor
    property color contrastAltColor
    property color contrastAltLowColor
    property color contrastMediumHighColor
    property color contrastMediumColor
    property color contrastMediumLowColor

    // Fixed colours, the same in both palettes.
    readonly property color yellowColor2: "#FFDF690C"
    readonly property color purpleColorHigh: "#00DEC0"
    readonly property color purpleColorHigh2: "#8247FF"
    readonly property color purpleColor: "#B095FF"
    readonly property color purpleColorLow: "#269361FF"
    readonly property color redColorHigh: "#FFFF0000"
    readonly property color redColor: "#EE3E38"
    readonly property color redColorLow: "#FFF93831"
    readonly property color redColorHigh2: "#FFE34546"
    readonly property color redColorHigh3: "#FF6161"
    readonly property color redAltColorHigh: "#FFEE3E38"
    readonly property color redAltColor: "#FFE33A34"
    readonly property color redAltColorLow: "#FFD43630"
    readonly property color yellowColor: "#FFD875"
    readonly property color greenColorHigh: "#FF00C764"
    readonly property color greenColor: "#61F081"
    readonly property color forestGreenColor: "#FF429D34"
    readonly property color brownColor: "#5E2E11"
    readonly property color blueColor: "#3B76FF"
    readonly property color blueColorLow: "#333B76FF"
    readonly property color blueColorHigh: "#CC3B76FF"
    readonly property color urlLinkColor: "#2A7DFF"
    property color naroTransparent: "transparent"

    property string currentFontFamily: "Inter"
    property string currentFontLightFamily: "Inter"
    property string currentFontSemiboldFamily: "Inter"
    // %1: link colour, %2: link text.
    readonly property string urlLink: "<a href=\"" + BuildSettings.makerWebSite
                                      + "\" style=\"color:%1\">%2</a>"
    property string dayMonthYearFormat: "yyyy-MM-dd"

    readonly property int fontSizeLarge: 28
    readonly property int fontSizeBig: 21
    readonly property int fontSizeMedium: 17
    readonly property int fontSizeSmall: 15
    readonly property int fontSize14: 14
    readonly property int fontSizeTiny: 13
    readonly property int fontSizeMicro: 12

    readonly property int radiusXL: 16
    readonly property int radiusL: 12
    readonly property int radiusM: 10
    readonly property int radiusS: 8

    // Drop shadows through item layers (NaroGlow) and the 8 px shadow margins of windows and popups.
    // From the compositing manager's state when the program can watch it (see ThemeLayerSync).
    property bool layerEnable: typeof naroCompositingActive === "boolean" ? naroCompositingActive
                                                                          : Qt.platform.os !== "osx"

    onCurrentThemeChanged: {
        if (currentTheme < 0 || currentTheme >= themes.count) {
            console.warn("NaroTheme: no palette", currentTheme, "- the colours stay as they are")
            return
        }
        const palette = themes.get(currentTheme)
        const roles = [
            "backgroundHighColor", "backgroundColor", "textHighColor", "textColor", "textLowColor",
            "textAltMediumColor", "textAltHighColor", "textAltColor", "tooltipTextColor",
            "borderColor", "borderLowColor", "splitLineHighColor", "splitLineColor",
            "splitLineLowColor", "mainColorHigh", "mainColor", "mainColorLow", "mainAltColorAlt",
            "aideColor", "aideHightColor", "aideLowColor", "aideAltColor", "aideAltHight",
            "aideAltLowColor", "aideAltMediumColor", "aideAltMediumHightColor", "tooltipColor",
            "tooltipLowColor", "systemAltHighColor", "systemAltColor", "systemAltLowColor",
            "systemAltMediumHighColor", "systemAltMediumColor", "contrastAltHighColor",
            "contrastAltCenterColor", "contrastAltColor", "contrastAltLowColor",
            "contrastMediumHighColor", "contrastMediumColor", "contrastMediumLowColor"
        ]
        for (const role of roles)
            themeConfig[role] = palette[role]
    }

    Component.onCompleted: currentTheme = 1
}
