import QtQuick
import VelRecorderUtilsUI
import "UsageEvents.js" as UsageEvents

// The recorded projects of the history list: open one in the editor, show its file, delete it.
// The creator hands over the list model and the check of a project's files; closing only hides
// the window, which the creator keeps.
NaroWindow {
    id: window
    objectName: "historyProjectWindow"

    // Rows with filePath, projectName and thumbnailPath, and removeHistoryByPath(filePath).
    required property var historyListModel
    // (filePath) => bool: true when the project can be opened.
    required property var checkProjectResourcesExist

    // The entry the delete confirmation is about, stored when it opens.
    property int projectIndex: -1
    property string projectName: ""
    property string projectFilePath: ""

    title: qsTranslate("QObject", "History project")
    flags: Qt.Tool | Qt.FramelessWindowHint
    modality: Qt.ApplicationModal
    width: 700 + 2 * margins
    height: 469 + 2 * margins
    radius: 20

    function openProject(filePath) {
        if (typeof checkProjectResourcesExist === "function" && !checkProjectResourcesExist(filePath)) {
            UsageEvents.report("Error_OpenFile", "Info_FailedOpen", {}, "Info_FailedOpen_vrx", {})
            __message("projectErrorPopup").open()
            return
        }
        // The window stays when no editor started: the user sees why nothing opened.
        if (!QmlHelper.launchEditor(filePath)) {
            __message("launchErrorPopup").open()
            return
        }
        close()
    }

    function requestDelete(row, name, filePath) {
        if (QmlHelper.isProjectEditing(filePath)) {
            __message("editingPopup").open()
            return
        }
        projectIndex = row
        projectName = name
        projectFilePath = filePath
        __message("deleteConfirm").open()
    }

    // By path, not row: the list may be reloaded while the confirmation is open.
    function deleteConfirmed() {
        if (historyListModel && typeof historyListModel.removeHistoryByPath === "function")
            historyListModel.removeHistoryByPath(projectFilePath)
    }

    Item {
        anchors.fill: parent
        anchors.margins: window.margins

        WindowTitleBar {
            id: titleBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            title: window.title
            onCloseClicked: window.close()
        }

        NaroListView {
            id: listView
            objectName: "historyList"
            anchors.fill: parent
            anchors.topMargin: titleBar.height + 32
            anchors.leftMargin: 20
            anchors.rightMargin: 4
            anchors.bottomMargin: 20
            spacing: 10
            highlight: null
            // Entries scrolled out are reused for those scrolled in, not made anew; none are made
            // ahead for rows out of sight, so the first frame makes only the visible ones.
            reuseItems: true
            cacheBuffer: 0
            model: window.historyListModel
            delegate: HistoryProjectItem {
                required property int index
                required property var model

                projectName: model.projectName || ""
                thumbnailPath: model.thumbnailPath || ""
                filePath: model.filePath || ""
                onClicked: window.openProject(filePath)
                onDeleteRequested: window.requestDelete(index, projectName, filePath)
            }
        }
    }

    // The message boxes are made on first use: most openings of the window need none.
    property var __messages: ({})
    function __message(name) {
        if (!__messages[name]) {
            const made = messageComponents[name].createObject(window)
            made.objectName = name
            __messages[name] = made
        }
        return __messages[name]
    }
    readonly property var messageComponents: ({
        deleteConfirm: deleteConfirmComponent,
        projectErrorPopup: projectErrorComponent,
        editingPopup: editingComponent,
        launchErrorPopup: launchErrorComponent
    })

    Component {
        id: deleteConfirmComponent
        NaroMessageBox {
            transientParent: window
            messageText: qsTranslate("QObject", "Confirm deletion? No recovery is possible after deletion.")
            onAccepted: window.deleteConfirmed()
        }
    }
    Component {
        id: projectErrorComponent
        NaroMessageBoxPopup {
            messageText: qsTranslate("QObject", "Project Error")
            subMessageText: qsTranslate("QObject", "Project resources are missing or corrupted. Please check if the files have been moved or deleted.")
            acceptText: qsTranslate("QObject", "OK")
            cancelButtonVisible: false
        }
    }
    Component {
        id: editingComponent
        NaroMessageBoxPopup {
            iconSource: "qrc:/VelRecorderUtilsUI/images/error.png"
            messageText: qsTranslate("QObject", "Unable to Delete")
            subMessageText: qsTranslate("QObject", "This project is currently being edited and cannot be deleted.")
            acceptText: qsTranslate("QObject", "OK")
            cancelButtonVisible: false
        }
    }
    Component {
        id: launchErrorComponent
        NaroMessageBoxPopup {
            iconSource: "qrc:/VelRecorderUtilsUI/images/error.png"
            messageText: qsTranslate("QObject", "Unable to Open")
            subMessageText: qsTranslate("QObject", "The editor could not be started. Please try again.")
            acceptText: qsTranslate("QObject", "OK")
            cancelButtonVisible: false
        }
    }
}
