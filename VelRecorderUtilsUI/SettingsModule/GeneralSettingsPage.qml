import QtQuick
import QtQuick.Layouts
import VelRecorderUtilsUI

// The three folders: recordings, exported files and speech models.
Rectangle {
    id: page
    objectName: "generalSettingsPage"

    required property var naroSettings

    radius: 12
    color: NaroTheme.backgroundColor

    component FolderBlock: ColumnLayout {
        id: block

        property alias heading: headingText.text
        property alias headingSize: headingText.font.pixelSize
        required property string settingName
        property alias label: folderLabel

        Layout.fillWidth: true
        spacing: 8

        NaroText {
            id: headingText
            font.pixelSize: 14
            font.bold: true
            color: NaroTheme.textColor
        }
        FileSettingsLabel {
            id: folderLabel
            objectName: block.settingName + "Label"
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            text: page.naroSettings[block.settingName]
            // A chosen folder replaces the binding; the setting takes it and the label follows
            // the setting again (an empty folder falls back to its default there).
            onTextChanged: {
                if (folderLabel.text === page.naroSettings[block.settingName])
                    return
                page.naroSettings[block.settingName] = folderLabel.text
                folderLabel.text = Qt.binding(() => page.naroSettings[block.settingName])
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 0

        FolderBlock {
            heading: qsTranslate("QObject", "Recording File Save Location:")
            headingSize: 15
            settingName: "outputDir"
        }
        Item { Layout.fillHeight: true }
        FolderBlock {
            heading: qsTranslate("QObject", "Exported File Save Location:")
            settingName: "exportedDir"
        }
        Item { Layout.fillHeight: true }
        FolderBlock {
            heading: qsTranslate("QObject", "AI Model Download Location:")
            settingName: "aiModelDir"
        }
    }
}
