import QtQuick
import QtQuick.Layouts
import VelRecorderUtilsUI
import OrvaneEditor 1.0
import "../InfoEvent/InfoEdit.js" as InfoEdit

// Above the preview: the project's name (a click renames it), the history of projects and the
// Export button. Reaches the window through `mainWindow` and the project through
// `globalEditMetadata`.
Item {
    id: topBar

    readonly property int rightPanelToolWidth: historyButton.width + exportButton.width + 60
    property var historyWindow: null
    property var exportDialog: null
    property alias projectNameRow: projectNameRow

    // Where the export dialog comes from; its folder is the editor's own.
    readonly property url exportDialogUrl: "qrc:/qml/Export/ExportDialog.qml"

    // Ends an edit of the name: a changed, non-blank name goes to the project file, the
    // history and the other processes. Runs once, however many ways the edit ends.
    function commitProjectName() {
        if (!projectNameRow.editing)
            return
        projectNameRow.editing = false
        const name = nameInput.text.trim()
        if (name === "" || name === globalEditMetadata.projectName) {
            nameInput.text = globalEditMetadata.projectName
            return
        }
        globalEditMetadata.projectName = name
        globalEditMetadata.saveToJson()
        const history = OrvaneEditor.historyListModel()
        if (history)
            history.updateProjectName(OrvaneEditor.metadataPath(), name)
        gRecordClient.notifyHistoryListChanged()
    }

    function cancelProjectNameEdit() {
        nameInput.text = globalEditMetadata.projectName
        projectNameRow.editing = false
    }

    function startProjectNameEdit() {
        projectNameRow.editing = true
        nameInput.text = globalEditMetadata.projectName
        nameInput.forceActiveFocus()
        nameInput.selectAll()
    }

    function openHistory() {
        InfoEdit.clickFile()
        if (!historyWindow) {
            const component = Qt.createComponent("qrc:/VelRecorderUtilsUI/SettingsModule/HistoryProjectWindow.qml")
            if (component.status !== Component.Ready) {
                console.warn("[PreviewAreaTopBar] history window:", component.errorString())
                return
            }
            historyWindow = component.createObject(null, {
                historyListModel: OrvaneEditor.historyListModel(),
                checkProjectResourcesExist: function(filePath) {
                    return OrvaneEditor.checkProjectResourcesExist(filePath)
                }
            })
        }
        if (historyWindow) {
            mainWindow.pauseVideoForDialog()
            historyWindow.show()
            historyWindow.raise()
            historyWindow.requestActivate()
        }
    }

    function openExport() {
        if (!exportDialog) {
            const component = Qt.createComponent(exportDialogUrl)
            if (component.status !== Component.Ready) {
                console.warn("[PreviewAreaTopBar] export dialog:", component.errorString())
                return
            }
            exportDialog = component.createObject(topBar, {
                width: mainWindow.width - 4,
                height: mainWindow.height - 4
            })
        }
        if (exportDialog) {
            mainWindow.pauseVideoForDialog()
            exportDialog.openDialog()
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 15

        Item {
            id: projectNameRow
            objectName: "projectNameRow"
            property bool editing: false
            readonly property bool hovered: nameArea.containsMouse

            Layout.fillHeight: true
            Layout.preferredWidth: editing
                ? Math.min(nameInput.implicitWidth + 4, topBar.width - topBar.rightPanelToolWidth)
                : Math.min(nameText.implicitWidth + (hovered ? editGlyph.width + 6 : 0), 800)

            NaroText {
                id: nameText
                objectName: "projectNameText"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.rightMargin: projectNameRow.hovered ? editGlyph.width + 6 : 0
                anchors.verticalCenter: parent.verticalCenter
                visible: !projectNameRow.editing
                text: globalEditMetadata.projectName
                font.pixelSize: 15
                font.weight: Font.Medium
                color: NaroTheme.textHighColor
                opacity: projectNameRow.hovered ? 1 : 0.7
            }
            NaroFontText {
                id: editGlyph
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: projectNameRow.hovered && !projectNameRow.editing
                text: "\ue62f"
                font.pixelSize: 16
                color: NaroTheme.textHighColor
            }
            MouseArea {
                id: nameArea
                objectName: "projectNameArea"
                anchors.fill: parent
                visible: !projectNameRow.editing
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: topBar.startProjectNameEdit()
            }
            TextInput {
                id: nameInput
                objectName: "projectNameInput"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: projectNameRow.editing
                maximumLength: 255
                clip: true
                selectByMouse: true
                selectionColor: "#3b76ff"
                cursorDelegate: Rectangle {
                    width: 2
                    color: "#3b76ff"
                    visible: nameInput.cursorVisible
                }
                font.pixelSize: 15
                font.weight: Font.Medium
                font.family: NaroTheme.currentFontFamily
                color: NaroTheme.textHighColor
                onEditingFinished: topBar.commitProjectName()
                onActiveFocusChanged: if (!activeFocus) topBar.commitProjectName()
                Keys.onEscapePressed: topBar.cancelProjectNameEdit()
            }
        }

        Item { Layout.fillWidth: true }

        IconTipButton {
            id: historyButton
            objectName: "historyButton"
            Layout.preferredHeight: 28
            Layout.alignment: Qt.AlignVCenter
            fontText: "\ue610"
            fontSize: 20
            iconBackgourndSize: 28
            toolTipText: qsTranslate("QObject", "History project")
            onClicked: topBar.openHistory()
        }

        GradientButton {
            id: exportButton
            objectName: "exportButton"
            Layout.alignment: Qt.AlignVCenter
            iconFont: "\ue62b"
            iconSize: 16
            text: qsTranslate("QObject", "Export")
            onClicked: topBar.openExport()
        }
    }
}
