import QtCore
import QtQuick
import VelRecorderUtilsUI

// A folder path on a grey strip with a button that picks another folder. The chosen folder
// becomes the label's text; cancelling changes nothing.
NaroLabel {
    id: label

    backgroundColor: "#FFF0F2F5"
    radius: 8
    color: "#FF1A1A1A"
    elide: Text.ElideMiddle
    leftPadding: 12
    rightPadding: 8 + 24 + 8

    // The folder dialog hands back a decoded local path already; decoding it again would
    // change a folder whose name holds a "%".
    function takeChosenFolder(folderPath) {
        let path = folderPath
        if (Qt.platform.os !== "windows" && path.startsWith("Users/"))
            path = "/" + path
        if (path !== "")
            text = path
    }

    NaroFontButton {
        objectName: "chooseFolderButton"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        fontText: "\ue610"
        fontSize: 18
        iconBackgourndSize: 24
        color: "#FF3B76FF"
        onClicked: {
            folderDialog.showDialog(label.text !== "" ? label.text
                                                      : StandardPaths.writableLocation(StandardPaths.HomeLocation))
        }
    }

    SelectFolderDialog {
        id: folderDialog
        title: qsTr("Select Folder")
        onSelectedFolder: folderPath => label.takeChosenFolder(folderPath)
    }
}
