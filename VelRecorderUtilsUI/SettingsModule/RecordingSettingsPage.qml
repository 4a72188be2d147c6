import QtQuick
import QtQuick.Layouts
import VelRecorderUtilsUI
import "UsageEvents.js" as UsageEvents

// Recording options: three switches and the quality and countdown choices.
Rectangle {
    id: page
    objectName: "recordingSettingsPage"

    required property var naroSettings
    // Choices are written only once the page is complete.
    property bool ready: false

    radius: 12
    color: NaroTheme.backgroundColor

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16

        SettingsSwitchRow {
            objectName: "autoZoomEffectsRow"
            Layout.fillWidth: true
            text: qsTranslate("QObject", "Automatically generate zoom effects")
            checked: page.naroSettings.autoZoomEffects
            onToggled: page.naroSettings.autoZoomEffects = !page.naroSettings.autoZoomEffects
        }
        SettingsSwitchRow {
            objectName: "hideDesktopIconsRow"
            Layout.fillWidth: true
            text: qsTranslate("QObject", "Hide desktop icons during recording")
            checked: page.naroSettings.hideDesktopIcons
            onToggled: page.naroSettings.hideDesktopIcons = !page.naroSettings.hideDesktopIcons
        }
        SettingsSwitchRow {
            objectName: "hideTaskbarRow"
            Layout.fillWidth: true
            text: qsTranslate("QObject", "Hide the taskbar during recording")
            checked: page.naroSettings.hideTaskbar
            onToggled: page.naroSettings.hideTaskbar = !page.naroSettings.hideTaskbar
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 24

            SettingsChoiceRow {
                objectName: "recordingQualityRow"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                title: qsTranslate("QObject", "Recording quality")
                choices: ["Best", "High", "Medium", "Low"]
                value: page.naroSettings.recordingQuality
                onChosen: (index, text) => {
                    if (!page.ready)
                        return
                    page.naroSettings.recordingQuality = index
                    UsageEvents.report("Setting", "Result_ChangeQuality", {"Quality": text},
                                       "Result_ChangeQuality_vrx", {"e_quality_vrx": text})
                }
            }
            SettingsChoiceRow {
                objectName: "recordingCountdownRow"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                title: qsTranslate("QObject", "Recording countdown")
                choices: Array.from({length: 11}, (_, seconds) => seconds + "S")
                value: page.naroSettings.recordingCountdown
                onChosen: (index, text) => {
                    if (!page.ready)
                        return
                    page.naroSettings.recordingCountdown = index
                    UsageEvents.report("Setting", "Result_ChangeCountdown", {"Countdown": text},
                                       "Result_ChangeCountdown_vrx", {"e_countdown_vrx": text})
                }
            }
        }
        Item { Layout.fillHeight: true }
    }

    Component.onCompleted: ready = true
}
