import QtQuick
import QtQuick.Dialogs
import VelRecorderUtilsUI
import "PickerHost.js" as DialogHost

// Asks for files to open or a file name to save and emits plain local paths. The host window
// is application-modal while the dialog is open, so nothing else of the program takes input.
// The dialog is Qt Quick's own unless `useNativeDialog` asks for the desktop's (the portal).
Window {
    id: host

    readonly property bool isWinOS: Qt.platform.os === "windows" || Qt.platform.os === "winrt"
    property bool isSelectMultiple: true
    property alias fileMode: dialog.fileMode
    property alias nameFilters: dialog.nameFilters
    property alias defaultSuffix: dialog.defaultSuffix
    property alias currentFile: dialog.currentFile
    property bool useNativeDialog: DialogHost.nativeDialogWanted()
    property alias dialog: dialog

    signal selectFilesPath(var filesPath)

    flags: (isWinOS ? Qt.SubWindow : Qt.Dialog) | Qt.FramelessWindowHint | Qt.NoDropShadowWindowHint
    modality: Qt.ApplicationModal
    color: "transparent"
    title: dialog.title

    function showDialog(pathFolder) {
        console.log("Show OpenFileDialog folder:", pathFolder)
        DialogHost.prepare(host, useNativeDialog)
        dialog.currentFolder = NaroUtilsFunc.transResPath(pathFolder)
        dialog.open()
        DialogHost.fitToDialog(host, useNativeDialog)
    }

    // A saved name without a suffix gets the default one, whichever dialog answered.
    function __withSuffix(path) {
        if (dialog.fileMode !== FileDialog.SaveFile || !dialog.defaultSuffix)
            return path
        const name = path.substring(path.lastIndexOf("/") + 1)
        return name.indexOf(".") === -1 ? path + "." + dialog.defaultSuffix : path
    }

    FileDialog {
        id: dialog
        title: host.isSelectMultiple ? qsTr("Select Files") : qsTr("Select File")
        fileMode: host.isSelectMultiple ? FileDialog.OpenFiles : FileDialog.OpenFile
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
