import QtQuick
import QtQuick.Dialogs
import VelRecorderUtilsUI
import "PickerHost.js" as DialogHost

// Asks for a folder and emits it as a plain local path. The host window is application-modal
// while the dialog is open. The dialog is Qt Quick's own unless `useNativeDialog` asks for the
// desktop's (the portal); each opening gets a dialog of its own, as in SelectFileDialog.
Window {
    id: host

    readonly property bool isWinOS: Qt.platform.os === "windows" || Qt.platform.os === "winrt"
    property bool useNativeDialog: DialogHost.nativeDialogWanted()

    property var __dialog: null

    signal selectedFolder(string folderPath)

    flags: (isWinOS ? Qt.SubWindow : Qt.Dialog) | Qt.FramelessWindowHint | Qt.NoDropShadowWindowHint
    modality: Qt.ApplicationModal
    color: "transparent"
    title: qsTr("Select Folder")

    function showDialog(pathFolder) {
        console.log("Show OpenFolderDialog folder:", pathFolder)
        DialogHost.prepare(host, useNativeDialog)
        // The last opening's dialog goes now, long after its closing transition: torn down
        // during it, it would leave the window's overlay holding input for a modal popup.
        if (__dialog)
            __dialog.destroy()
        const dialog = __dialog = dialogComponent.createObject(host, {
            currentFolder: NaroUtilsFunc.transResPath(pathFolder)
        })
        dialog.open()
        DialogHost.fitToDialog(host, useNativeDialog)
    }

    Component {
        id: dialogComponent

        FolderDialog {
            title: host.title
            options: host.useNativeDialog ? 0 : FolderDialog.DontUseNativeDialog
            parentWindow: host

            onAccepted: {
                host.close()
                console.log("OpenFolderDialog Accepted, folder:", selectedFolder)
                const path = DialogHost.localPath(selectedFolder)
                host.selectedFolder(path)
            }
            onRejected: {
                host.close()
                console.log("OpenFolderDialog Rejected")
            }
        }
    }
}
