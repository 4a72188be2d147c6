import QtQuick
import VelRecorderUtilsUI

// Every type of the theme core on one page, in the current palette.
Rectangle {
    id: gallery

    property string fixtureDir
    readonly property var iconCodePoints: [
        0xE606, 0xE607, 0xE60A, 0xE60B, 0xE60C, 0xE60D, 0xE60E, 0xE60F, 0xE610, 0xE615, 0xE616,
        0xE617, 0xE618, 0xE619, 0xE61A, 0xE61B, 0xE61C, 0xE61D, 0xE61F, 0xE620, 0xE621, 0xE622,
        0xE623, 0xE624, 0xE625, 0xE626, 0xE627, 0xE628, 0xE629, 0xE62B, 0xE62D, 0xE62E, 0xE62F,
        0xE630, 0xE631, 0xE632, 0xE633, 0xE634, 0xE635, 0xE636, 0xE63A, 0xE63C, 0xE63E, 0xE63F,
        0xE640, 0xE641, 0xE642, 0xE6A6, 0xE6AF, 0xE6B9, 0xE6CA
    ]
    readonly property var images: [naroImage, autoImage, mImage, imageMask]

    width: 960
    height: 660
    color: NaroTheme.backgroundColor

    Column {
        x: 20
        y: 16
        spacing: 14

        NaroText {
            text: "Theme core - " + (NaroTheme.currentTheme === 1 ? "Light" : "Dark")
            font.pixelSize: NaroTheme.fontSizeLarge
            font.weight: Font.Bold
        }

        Row {
            spacing: 16
            NaroText { text: "NaroText <b>plain</b>"; width: 150; height: 28 }
            NaroText {
                text: "Elided at the right when too long"
                width: 120; height: 28
                color: NaroTheme.textLowColor
            }
            NaroFontText { width: 28; height: 28 }
            NaroIconText {
                id: iconText
                text: "NaroIconText"
                height: 28
                source: "file://" + gallery.fixtureDir + "/square.png"
            }
            NaroLabel { text: "NaroLabel"; height: 28 }
            MText {
                text: "MText"
                height: 28
                enableMouse: true
                normalColor: NaroTheme.textColor
                hoverColor: NaroTheme.mainColor
                font.pixelSize: NaroTheme.fontSizeSmall
            }
            MText { text: "MText press"; height: 28; state: "press"; normalColor: "#1A1A1A"; pressColor: "#3B76FF" }
            VelRecorderUtilsUIControls { width: 28; height: 28 }
            NaroText {
                height: 28
                color: NaroTheme.textLowColor
                text: NaroUtilsFunc.formatBytes(1536) + " | " + NaroUtilsFunc.msToHourString(3723000)
            }
            NaroSystemTitleLeft { height: 28; cap: 1 }
        }

        Flow {
            width: 920
            spacing: 6
            Repeater {
                model: gallery.iconCodePoints
                NaroFontText {
                    width: 30; height: 30
                    text: String.fromCharCode(modelData)
                    font.pixelSize: 24
                }
            }
        }

        Row {
            spacing: 16
            NaroImage {
                id: naroImage
                width: 80; height: 48
                source: "file://" + gallery.fixtureDir + "/red.png"
            }
            NaroAutoImage {
                id: autoImage
                source: "file://" + gallery.fixtureDir + "/square.png"
            }
            MImage {
                id: mImage
                width: 48; height: 48
                asynchronous: false
                enableMouse: true
                normalImage: "file://" + gallery.fixtureDir + "/square.png"
            }
            NaroImageMask {
                id: imageMask
                width: 100; height: 60
                radius: 12
                source: "file://" + gallery.fixtureDir + "/red.png"
            }
            NaroOverlayRect { width: 100; height: 60 }
        }

        Row {
            spacing: 16
            Repeater {
                model: [["normal", true], ["hover", true], ["press", true], ["normal", false]]
                MRectangle {
                    width: 90; height: 36
                    radius: NaroTheme.radiusS
                    state: modelData[0]
                    enabled: modelData[1]
                    normalBgColor: NaroTheme.aideAltMediumColor
                    hoverBgColor: NaroTheme.aideLowColor
                    pressBgColor: NaroTheme.mainColor
                    disableBgColor: NaroTheme.splitLineColor
                    normalBorderColor: NaroTheme.borderLowColor
                    disableOpacity: 0.5
                    MText {
                        anchors.centerIn: parent
                        text: parent.enabled ? parent.state : "disabled"
                        state: parent.state
                        enabled: parent.enabled
                        normalColor: NaroTheme.textColor
                        pressColor: "#FFFFFF"
                    }
                }
            }
            NaroRoundRectangle {
                width: 100; height: 36
                cornersRadius: [20, 20, 0, 0]
                color: NaroTheme.mainColor
                borderWidth: 0
            }
            NaroRoundRectangle {
                width: 60; height: 36
                cornersRadius: [8, 0, 0, 8]
                color: NaroTheme.aideColor
                borderColor: NaroTheme.contrastAltColor
            }
        }

        Row {
            spacing: 16
            Repeater {
                model: [99, 97, 98, 35, 67, 0]
                MRoundShape {
                    width: 90; height: 36
                    radius: 14
                    radiusCorners: modelData
                    enableMouse: true
                    // The gradient takes the shape of a sibling rectangle: a source that
                    // contains the gradient itself would capture recursively.
                    contentItem: Component {
                        Item {
                            state: parent.state
                            MRectangle {
                                id: buttonShape
                                anchors.fill: parent
                                visible: false
                                state: parent.state
                                normalBgColor: "#2F46F5"
                            }
                            MLinearGradient {
                                anchors.fill: parent
                                state: parent.state
                                source: buttonShape
                            }
                        }
                    }
                    NaroText {
                        anchors.centerIn: parent
                        text: "corners " + parent.radiusCorners
                        color: "#FFFFFF"
                        font.weight: Font.DemiBold
                    }
                }
            }
            MLinearGradient { width: 100; height: 36; normalStartColor: NaroTheme.aideColor; normalStopColor: NaroTheme.aideHightColor }
        }

        Row {
            spacing: 30
            Item {
                width: 140; height: 80
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 8
                    radius: NaroTheme.radiusL
                    color: NaroTheme.aideAltColor
                    border.color: NaroTheme.borderColor
                    layer.enabled: NaroTheme.layerEnable
                    layer.effect: NaroGlow {}
                    NaroText { anchors.centerIn: parent; text: "NaroGlow" }
                }
            }
            Item {
                id: blurSource
                width: 300; height: 80
                Row {
                    Repeater {
                        model: ["#EE3E38", "#FFD875", "#61F081", "#3B76FF", "#B095FF", "#00DEC0"]
                        Rectangle { width: 50; height: 80; color: modelData }
                    }
                }
                NaroBlurBackground {
                    x: 40; y: 10
                    width: 220; height: 60
                    radius: 12
                    color: Qt.rgba(1, 1, 1, 0.2)
                    sourceItem: blurSource.children[0]
                    NaroText { anchors.centerIn: parent; text: "NaroBlurBackground"; color: "#1A1A1A" }
                }
            }
            NaroBlurBackground {
                width: 160; height: 80
                radius: 20
                NaroText { anchors.centerIn: parent; text: "no source"; color: "#FFFFFF" }
            }
        }
    }
}
