import QtQuick
import QtQuick.Layouts
import VelRecorderUtilsUI
import "UsageEvents.js" as UsageEvents

// The defaults the export dialog starts from: format, resolution, frame rate and quality.
Rectangle {
    id: page
    objectName: "exportSettingsPage"

    required property var naroSettings
    // Choices are written only once the page is complete.
    property bool ready: false

    radius: 12
    color: NaroTheme.backgroundColor

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16

        NaroText {
            text: qsTranslate("QObject", "Default export settings")
            font.pixelSize: 15
            font.bold: true
            color: NaroTheme.textColor
        }

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 24
            rowSpacing: 16

            SettingsChoiceRow {
                objectName: "exportFormatRow"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                title: qsTranslate("QObject", "Format")
                choices: NaroUtilsFunc.getExportFormatList()
                value: page.naroSettings.exportFormat
                onChosen: index => {
                    if (page.ready)
                        page.naroSettings.exportFormat = index
                }
            }
            SettingsChoiceRow {
                objectName: "exportResolutionRow"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                title: qsTranslate("QObject", "Resolution")
                choices: NaroUtilsFunc.getExportResolutionList()
                value: page.naroSettings.exportResolution
                onChosen: (index, text) => {
                    if (!page.ready)
                        return
                    page.naroSettings.exportResolution = index
                    UsageEvents.report("Setting", "", {}, "Result_ChangeResolution_vrx", {"e_resolution_vrx": text})
                }
            }
            SettingsChoiceRow {
                objectName: "exportFrameRateRow"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                title: qsTranslate("QObject", "Frame rate")
                choices: NaroUtilsFunc.getExportFrameRateList()
                value: page.naroSettings.exportFrameRate
                onChosen: (index, text) => {
                    if (!page.ready)
                        return
                    page.naroSettings.exportFrameRate = index
                    UsageEvents.report("Setting", "", {}, "Result_ChangeFrame_vrx", {"e_frame_vrx": text})
                }
            }
            SettingsChoiceRow {
                objectName: "exportQualityRow"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                title: qsTranslate("QObject", "Quality")
                choices: NaroUtilsFunc.getExportQualityList()
                value: page.naroSettings.exportQuality
                onChosen: (index, text) => {
                    if (!page.ready)
                        return
                    page.naroSettings.exportQuality = index
                    UsageEvents.report("Setting", "", {}, "Result_ChangeQuality_vrx", {"e_quality_vrx": text})
                }
            }
        }
        Item { Layout.fillHeight: true }
    }

    Component.onCompleted: ready = true
}
