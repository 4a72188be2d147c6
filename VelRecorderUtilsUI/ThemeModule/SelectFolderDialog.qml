import QtQuick
import QtQuick.Dialogs
import VelRecorderUtilsUI
import "PickerHost.js" as DialogHost

// Asks for a folder and emits it as a plain local path. The host window is application-modal
// while the dialog is open. The dialog is Qt Quick's own unless `useNativeDialog` asks for the
// desktop's (the portal).
Window {
    id: host

    readonly property bool isWinOS: Qt.platform.os === "windows" || Qt.platform.os === "winrt"
    property bool useNativeDialog: DialogHost.nativeDialogWanted()
    property alias dialog: dialog

    signal selectedFolder(string folderPath)

    flags: (isWinOS ? Qt.SubWindow : Qt.Dialog) | Qt.FramelessWindowHint | Qt.NoDropShadowWindowHint
    modality: Qt.ApplicationModal
    color: "transparent"
    title: dialog.title

    function showDialog(pathFolder) {
        console.log("Show OpenFolderDialog folder:", pathFolder)
        DialogHost.prepare(host, useNativeDialog)
        dialog.currentFolder = NaroUtilsFunc.transResPath(pathFolder)
        dialog.open()
        DialogHost.fitToDialog(host, useNativeDialog)
    }

    FolderDialog {
        id: dialog
        title: qsTr("Select Folder")
        options: host.useNativeDialog ? 0 : FolderDialog.DontUseNativeDialog
        parentWindow: host

        onAccepted: {
            host.close()
            console.log("OpenFolderDialog Accepted, folder:", selectedFolder)
            host.selectedFolder(DialogHost.localPath(selectedFolder))
        }
        onRejected: {
            host.close()
            console.log("OpenFolderDialog Rejected")
        }
    }
}
