import QtQuick
import QtQuick.Dialogs
import VelRecorderUtilsUI
import "PickerHost.js" as DialogHost

// Asks for files to open or a file name to save and emits plain local paths. The host window
// is application-modal while the dialog is open, so nothing else of the program takes input.
// The dialog is Qt Quick's own unless `useNativeDialog` asks for the desktop's (the portal).
// Each opening gets a dialog of its own: Qt's own dialog crashes when a used one is given a
// new folder.
Window {
    id: host

    readonly property bool isWinOS: Qt.platform.os === "windows" || Qt.platform.os === "winrt"
    property bool isSelectMultiple: true
    property int fileMode: isSelectMultiple ? FileDialog.OpenFiles : FileDialog.OpenFile
    property var nameFilters: []
    property string defaultSuffix: ""
    property url currentFile
    property bool useNativeDialog: DialogHost.nativeDialogWanted()

    property var __dialog: null

    signal selectFilesPath(var filesPath)

    flags: (isWinOS ? Qt.SubWindow : Qt.Dialog) | Qt.FramelessWindowHint | Qt.NoDropShadowWindowHint
    modality: Qt.ApplicationModal
    color: "transparent"
    title: isSelectMultiple ? qsTr("Select Files") : qsTr("Select File")

    function showDialog(pathFolder) {
        console.log("Show OpenFileDialog folder:", pathFolder)
        DialogHost.prepare(host, useNativeDialog)
        // The last opening's dialog goes now, long after its closing transition: torn down
        // during it, it would leave the window's overlay holding input for a modal popup.
        if (__dialog)
            __dialog.destroy()
        const dialog = __dialog = dialogComponent.createObject(host, {
            currentFolder: NaroUtilsFunc.transResPath(pathFolder)
        })
        if (String(currentFile) !== "")
            dialog.currentFile = currentFile
        dialog.open()
        DialogHost.fitToDialog(host, useNativeDialog)
    }

    // A saved name without a suffix gets the default one, whichever dialog answered.
    function __withSuffix(path) {
        if (fileMode !== FileDialog.SaveFile || !defaultSuffix)
            return path
        const name = path.substring(path.lastIndexOf("/") + 1)
        return name.indexOf(".") === -1 ? path + "." + defaultSuffix : path
    }

    Component {
        id: dialogComponent

        FileDialog {
            id: dialog
            title: host.title
            fileMode: host.fileMode
            nameFilters: host.nameFilters
            defaultSuffix: host.defaultSuffix
            options: host.useNativeDialog ? 0 : FileDialog.DontUseNativeDialog
            parentWindow: host

            onAccepted: {
                host.close()
                console.log("OpenFileDialog Accepted, paths:", selectedFiles)
                const paths = []
                for (let i = 0; i < selectedFiles.length; ++i)
                    paths.push(host.__withSuffix(DialogHost.localPath(selectedFiles[i])))
                host.selectFilesPath(paths)
            }
            onRejected: {
                host.close()
                console.log("OpenFileDialog Rejected")
            }
        }
    }
}
