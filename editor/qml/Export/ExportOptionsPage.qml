import QtQuick
import VelRecorderUtilsUI
import "../InfoEvent/InfoEdit.js" as InfoEdit

// The export dialog's first page (its texts in the dialog's translation context): file name,
// save location, the four options, the estimate and the Export button.
Item {
    id: page

    required property var dialog
    property alias nameText: nameInput.text
    // A folder picked here stays for later openings; until then the configured export folder.
    property string pickedFolder: ""
    readonly property string folderText: pickedFolder !== "" ? pickedFolder : gNaroSettings.exportedDir

    Connections {
        target: page.dialog
        function onInitCompleted() {
            formatBox.select(page.dialog.exportFormat)
            resolutionBox.select(page.dialog.exportResolution)
            frameRateBox.select(page.dialog.exportFrameRate)
            qualityBox.select(page.dialog.exportQuality)
        }
    }

    Column {
        x: 20
        y: 28
        width: page.width - 40
        spacing: 32

        Column {
            width: parent.width
            spacing: 12
            NaroText {
                text: qsTranslate("ExportDialog", "File name")
                font.pixelSize: 14
            }
            Rectangle {
                width: parent.width
                height: 36
                radius: 8
                color: NaroTheme.aideAltColor
                border.width: 1
                border.color: page.dialog.nameProblem !== "" ? NaroTheme.redColor
                    : nameInput.activeFocus ? "#3B76FF" : NaroTheme.borderColor

                TextInput {
                    id: nameInput
                    objectName: "exportNameField"
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    verticalAlignment: TextInput.AlignVCenter
                    maximumLength: 255
                    clip: true
                    selectByMouse: true
                    selectionColor: "#3b76ff"
                    color: NaroTheme.textHighColor
                    font.pixelSize: 14
                    font.family: NaroTheme.currentFontFamily
                    onEditingFinished: InfoEdit.editName()
                }
            }
        }

        Column {
            width: parent.width
            spacing: 12
            NaroText {
                text: qsTranslate("ExportDialog", "Save location")
                font.pixelSize: 14
            }
            Rectangle {
                objectName: "exportFolderBox"
                width: parent.width
                height: 36
                radius: 8
                color: NaroTheme.aideAltColor
                border.width: 1
                border.color: folderArea.containsMouse ? "#3B76FF" : NaroTheme.borderColor

                NaroText {
                    objectName: "exportFolderLabel"
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.right: folderGlyph.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.folderText
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    color: NaroTheme.textHighColor
                }
                NaroFontText {
                    id: folderGlyph
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\ue610"
                    font.pixelSize: 24
                }
                MouseArea {
                    id: folderArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        forceActiveFocus()
                        folderPicker.showDialog(gNaroSettings.exportedDir)
                    }
                }
            }
        }

        Grid {
            width: parent.width
            columns: 2
            columnSpacing: 20
            rowSpacing: 32
            readonly property real columnWidth: (width - columnSpacing) / 2

            ExportOptionBox {
                id: formatBox
                objectName: "exportFormatBox"
                width: parent.columnWidth
                label: qsTranslate("ExportDialog", "Format")
                entries: page.dialog.formatList
                onChosen: (index, text) => page.dialog.chooseOption("format", index, text)
            }
            ExportOptionBox {
                id: resolutionBox
                objectName: "exportResolutionBox"
                width: parent.columnWidth
                label: qsTranslate("ExportDialog", "Resolution")
                entries: page.dialog.resolutionList
                onChosen: (index, text) => page.dialog.chooseOption("resolution", index, text)
            }
            ExportOptionBox {
                id: frameRateBox
                objectName: "exportFrameRateBox"
                width: parent.columnWidth
                label: qsTranslate("ExportDialog", "Frame rate")
                entries: page.dialog.frameRateList
                onChosen: (index, text) => page.dialog.chooseOption("frameRate", index, text)
            }
            ExportOptionBox {
                id: qualityBox
                objectName: "exportQualityBox"
                width: parent.columnWidth
                label: qsTranslate("ExportDialog", "Quality")
                entries: page.dialog.qualityList
                onChosen: (index, text) => page.dialog.chooseOption("quality", index, text)
            }
        }

        Item {
            width: parent.width
            height: 32

            NaroText {
                objectName: "exportNameProblem"
                anchors.left: parent.left
                anchors.right: exportButton.left
                anchors.rightMargin: 12
                anchors.bottom: estimate.top
                text: page.dialog.nameProblem
                visible: text !== ""
                font.pixelSize: 12
                color: NaroTheme.redColor
            }
            NaroText {
                id: estimate
                objectName: "exportEstimate"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: page.dialog.estimateText
                font.pixelSize: 14
                color: NaroTheme.textColor
            }
            Rectangle {
                id: exportButton
                objectName: "exportStartButton"
                readonly property bool usable: nameInput.text !== "" && page.dialog.nameProblem === ""
                anchors.right: parent.right
                width: Math.max(exportRow.implicitWidth + 40, 100)
                height: 32
                radius: 8
                color: exportArea.containsMouse || exportArea.pressed ? "#FF3B76FF" : "#FF2E4BFF"
                opacity: usable ? 1 : 0.4

                Row {
                    id: exportRow
                    anchors.centerIn: parent
                    spacing: 6
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 16
                        source: "qrc:/images/ico-export.png"
                    }
                    NaroText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTranslate("ExportDialog", "Export")
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: "white"
                    }
                }
                MouseArea {
                    id: exportArea
                    anchors.fill: parent
                    enabled: exportButton.usable
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        InfoEdit.clickExportVideo()
                        page.dialog.doExport()
                    }
                }
            }
        }
    }

    SelectFolderDialog {
        id: folderPicker
        onSelectedFolder: folderPath => page.pickedFolder = folderPath
    }
}
