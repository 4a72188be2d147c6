import QtQuick
import QtQuick.Layouts
import VelRecorderUtilsUI

// One recorded project in the history window: thumbnail, name, and the edit, location and
// delete buttons. A click anywhere else on the entry counts as edit.
Rectangle {
    id: item

    property string projectName: ""
    property string thumbnailPath: ""
    property string filePath: ""

    signal deleteRequested()
    signal clicked()

    width: ListView.view ? ListView.view.width - 16 : 200
    height: 80
    radius: 10
    color: mouseArea.containsMouse ? NaroTheme.aideLowColor : "#0FA1BBFF"

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: item.clicked()
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 16
        spacing: 12

        Rectangle {
            objectName: "thumbnailBox"
            Layout.preferredWidth: 100
            Layout.preferredHeight: 60
            radius: 8
            color: "#1E252E"

            // Rounded through its layer, which stays while the entry is reused for other rows:
            // switching it with the picture's loading made and dropped its effect on every row
            // scrolled in.
            NaroImageMask {
                objectName: "thumbnail"
                // Set once a picture has been shown: no layer is drawn for an entry whose
                // picture is still loading (all of them in the window's first frame).
                property bool pictureShown: false
                anchors.fill: parent
                radius: 8
                visible: source.toString() !== ""
                layer.enabled: visible && pictureShown
                onStatusChanged: if (status === Image.Ready) pictureShown = true
                fillMode: Image.PreserveAspectCrop
                sourceSize: Qt.size(200, 120)
                mipmap: false
                // Network shares need the helper's URL form, not a "file:///" prefix.
                source: item.thumbnailPath !== "" ? QmlHelper.pathToFileUrl(item.thumbnailPath) : ""
            }
        }

        NaroText {
            objectName: "projectName"
            Layout.fillWidth: true
            text: item.projectName
            font.pixelSize: 14
            color: NaroTheme.textColor
            elide: Text.ElideMiddle
        }

        GlyphButton {
            objectName: "editButton"
            fontText: "\ue62f"
            toolTipText: qsTranslate("QObject", "Edit Project")
            onClicked: item.clicked()
        }
        GlyphButton {
            objectName: "locationButton"
            fontText: "\ue62d"
            toolTipText: qsTranslate("QObject", "Open File Location")
            onClicked: QmlHelper.locationFile(item.filePath)
        }
        GlyphButton {
            objectName: "deleteButton"
            fontText: "\ue62e"
            toolTipText: qsTranslate("QObject", "Delete")
            onClicked: item.deleteRequested()
        }
    }
}
