import QtQuick
import QtQuick.Layouts
import VelRecorderUtilsUI

// A dialog with a standard frame: a 48 px header that moves it and holds the title and the close
// button, the content area that takes the dialog's children, and a 49 px footer. The close
// button, Esc and the macOS close button share one action, which `closeButtonFunc` replaces.
NaroWindowDialog {
    id: dialog

    property string dialogTitle: "title"
    default property alias content: contentArea.data
    readonly property alias footItem: footer
    property var closeButtonFunc: null
    property color spliteColor: NaroTheme.splitLineLowColor
    property alias headerLine: headerLineItem.visible
    readonly property bool __macOS: Qt.platform.os === "osx"

    function __closeButtonClicked() {
        if (closeButtonFunc !== null && closeButtonFunc !== undefined)
            return closeButtonFunc()
        close()
    }

    Shortcut {
        sequence: "Esc"
        onActivated: dialog.__closeButtonClicked()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: dialog.margins
        spacing: 0

        Item {
            id: header
            objectName: "dialogHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: 48

            SystemMoveMouseArea {
                anchors.fill: parent
                dragTarget: dialog
            }
            MacSystemBtns {
                visible: dialog.__macOS
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                onCloseClicked: dialog.__closeButtonClicked()
            }
            NaroSystemTitleLeft {
                id: titleLeft
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: headerLineItem.top
                cap: 1
                win: dialog
                onCloseClicked: dialog.__closeButtonClicked()
            }
            NaroText {
                id: title
                objectName: "dialogTitleText"
                anchors.top: parent.top
                anchors.bottom: headerLineItem.top
                anchors.left: dialog.__macOS ? undefined : titleLeft.right
                anchors.leftMargin: dialog.__macOS ? 0 : 20
                anchors.horizontalCenter: dialog.__macOS ? parent.horizontalCenter : undefined
                text: dialog.dialogTitle
                font.pixelSize: NaroTheme.fontSizeTiny
                font.bold: true
            }
            NaroFontButton {
                objectName: "dialogCloseButton"
                visible: !dialog.__macOS
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                fontText: "\ue617"
                fontSize: 24
                onClicked: dialog.__closeButtonClicked()
            }
            Rectangle {
                id: headerLineItem
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: dialog.spliteColor
            }
        }

        Item {
            id: contentArea
            objectName: "dialogContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        Item {
            id: footer
            objectName: "dialogFooter"
            Layout.fillWidth: true
            Layout.preferredHeight: 49

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: 1
                color: dialog.spliteColor
            }
        }
    }
}
