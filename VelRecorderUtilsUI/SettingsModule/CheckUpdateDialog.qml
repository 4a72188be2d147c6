import QtQuick
import QtQuick.Layouts
import VelRecorderUtilsUI
import "UsageEvents.js" as UsageEvents

// Starts an update check when created (unless `autoCheck` is false) and shows the outcome of
// every check that ends while it lives, whoever started it. Closing hides it; a running check
// goes on.
NaroWindow {
    id: dialog
    objectName: "checkUpdateDialog"

    enum CheckState { Checking = 0, HasUpdate = 1, NoUpdate = 2, Error = 3 }

    property int checkState: CheckUpdateDialog.CheckState.Checking
    property string newVersion: ""
    property string newContent: ""
    property string newUrl: ""
    property bool important: false
    property string errorMessage: ""
    property bool autoCheck: true

    signal cancelClicked()
    signal updateClicked(string url)

    title: qsTranslate("QObject", "Check for updates")
    flags: Qt.Tool | Qt.FramelessWindowHint
    modality: Qt.ApplicationModal
    width: 600 + 2 * margins
    height: (checkState === CheckUpdateDialog.CheckState.HasUpdate ? 464 : 282) + 2 * margins
    radius: 12

    Component.onCompleted: {
        if (autoCheck)
            QmlHelper.checkUpdate()
    }

    Connections {
        target: QmlHelper
        function onCheckUpdateResult(newVersion, newContent, newUrl, important) {
            dialog.newVersion = newVersion
            dialog.newContent = newContent
            dialog.newUrl = newUrl
            dialog.important = important
            const found = newVersion !== ""
            dialog.checkState = found ? CheckUpdateDialog.CheckState.HasUpdate
                                      : CheckUpdateDialog.CheckState.NoUpdate
            UsageEvents.report("", "", {}, "Info_Update_vrx",
                               {"e_update_vrx": found ? "Yes" : "No", "e_version": found ? newVersion : ""})
        }
        function onCheckUpdateFailed(errorMessage) {
            dialog.errorMessage = errorMessage
            dialog.checkState = CheckUpdateDialog.CheckState.Error
        }
    }

    Item {
        anchors.fill: parent
        anchors.margins: dialog.margins

        WindowTitleBar {
            id: titleBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            titleLeftMargin: 20
            title: dialog.title
            titleItem.font.pixelSize: 17
            titleItem.font.weight: Font.DemiBold
            titleItem.opacity: 0.7
            onCloseClicked: dialog.close()
        }

        // Checking, no update and failure: a picture, a title and a line.
        ColumnLayout {
            objectName: "stateContent"
            anchors.top: titleBar.bottom
            anchors.topMargin: 28
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            visible: dialog.checkState !== CheckUpdateDialog.CheckState.HasUpdate

            Item {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48

                NaroImage {
                    id: waitingImage
                    objectName: "waitingImage"
                    anchors.fill: parent
                    source: "qrc:/VelRecorderUtilsUI/images/waiting.png"
                    visible: dialog.checkState === CheckUpdateDialog.CheckState.Checking
                    RotationAnimation on rotation {
                        from: 0
                        to: 360
                        duration: 700
                        loops: Animation.Infinite
                        running: dialog.visible && dialog.checkState === CheckUpdateDialog.CheckState.Checking
                    }
                }
                NaroFontText {
                    anchors.centerIn: parent
                    visible: !waitingImage.visible
                    text: dialog.checkState === CheckUpdateDialog.CheckState.Error ? "\ue63a" : "\ue63c"
                    color: dialog.checkState === CheckUpdateDialog.CheckState.Error ? NaroTheme.redColor
                                                                                   : NaroTheme.greenColorHigh
                    font.pixelSize: 48
                }
            }
            NaroText {
                objectName: "stateTitle"
                Layout.alignment: Qt.AlignHCenter
                font.pixelSize: 15
                font.weight: Font.Medium
                color: NaroTheme.textColor
                text: dialog.checkState === CheckUpdateDialog.CheckState.Checking
                      ? qsTranslate("QObject", "Check for updates")
                      : dialog.checkState === CheckUpdateDialog.CheckState.NoUpdate
                        ? qsTranslate("QObject", "Congratulations!")
                        : qsTranslate("QObject", "Failed to check for updates")
            }
            NaroText {
                objectName: "stateSubtitle"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 400
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font.pixelSize: 14
                color: NaroTheme.textLowColor
                text: dialog.checkState === CheckUpdateDialog.CheckState.Checking
                      ? qsTranslate("QObject", "Checking for a new version, please wait...")
                      : dialog.checkState === CheckUpdateDialog.CheckState.NoUpdate
                        ? qsTranslate("QObject", "This is already the latest version.")
                        : qsTranslate("QObject", "Please check your network connection.")
            }
        }

        // A newer version: logo, product, version and what is new.
        ColumnLayout {
            objectName: "updateContent"
            anchors.top: titleBar.bottom
            anchors.topMargin: 24
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 16
            visible: dialog.checkState === CheckUpdateDialog.CheckState.HasUpdate

            NaroImage {
                objectName: "productLogo"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 60
                Layout.preferredHeight: 60
                source: "qrc:/images/logo.png"
            }
            NaroText {
                Layout.alignment: Qt.AlignHCenter
                text: "Tarvoli Recorder"
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: NaroTheme.textColor
            }
            NaroText {
                objectName: "newVersionText"
                Layout.alignment: Qt.AlignHCenter
                text: qsTranslate("QObject", "Version %1").arg(dialog.newVersion)
                font.pixelSize: 15
                font.weight: Font.Medium
                opacity: 0.7
                color: NaroTheme.textColor
            }
            Rectangle {
                Layout.preferredWidth: 520
                Layout.preferredHeight: 140
                radius: 12
                color: NaroTheme.currentTheme === 1 ? "#F0F2F5" : NaroTheme.aideAltMediumColor

                NaroFlickable {
                    anchors.fill: parent
                    anchors.margins: 15
                    contentHeight: contentText.implicitHeight
                    NaroText {
                        id: contentText
                        objectName: "newContentText"
                        width: parent.width
                        text: dialog.newContent !== "" ? dialog.newContent
                                                       : qsTranslate("QObject", "There is a new version %1").arg(dialog.newVersion)
                        font.pixelSize: 14
                        wrapMode: Text.WordWrap
                        verticalAlignment: Text.AlignTop
                        color: NaroTheme.textColor
                    }
                }
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 32
            spacing: 12

            NaroButton {
                objectName: "cancelButton"
                backgroundImplicitWidth: 100
                height: 32
                text: qsTranslate("QObject", "Cancel")
                visible: dialog.checkState === CheckUpdateDialog.CheckState.Checking
                         || dialog.checkState === CheckUpdateDialog.CheckState.HasUpdate
                onClicked: {
                    if (dialog.checkState === CheckUpdateDialog.CheckState.Checking)
                        dialog.cancelClicked()
                    dialog.close()
                }
            }
            NaroButton {
                objectName: "okButton"
                state: "Confirm"
                backgroundImplicitWidth: 100
                height: 32
                text: qsTranslate("QObject", "OK")
                visible: dialog.checkState === CheckUpdateDialog.CheckState.NoUpdate
                         || dialog.checkState === CheckUpdateDialog.CheckState.Error
                onClicked: dialog.close()
            }
            NaroButton {
                objectName: "updateButton"
                state: "Confirm"
                backgroundImplicitWidth: 100
                height: 32
                text: qsTranslate("QObject", "Update")
                visible: dialog.checkState === CheckUpdateDialog.CheckState.HasUpdate
                onClicked: {
                    if (dialog.newUrl !== "")
                        Qt.openUrlExternally(dialog.newUrl)
                    dialog.updateClicked(dialog.newUrl)
                    dialog.close()
                }
            }
        }
    }
}
