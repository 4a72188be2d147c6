import QtQuick
import QtQuick.Layouts
import VelRecorderUtilsUI

// Asks for a rating, a comment and an optional e-mail address and sends them as one form. A
// host creates it once and calls init(true) before each showing; `submitted` tells the host to
// thank the user.
NaroWindowDialogMove {
    id: window
    objectName: "userRateWindow"

    property bool manual: false
    property alias rate: stars.rate
    property alias comment: commentBox.text
    property alias mail: mailField.text

    signal submitted()

    dialogTitle: ""
    headerLine: false
    width: 800 + 2 * margins
    height: 550 + 2 * margins

    function init(m) {
        manual = m
        stars.rate = 0
        commentBox.text = ""
        mailField.text = ""
    }

    function submit() {
        QmlHelper.sendUserRate(stars.rate, commentBox.text, mailField.text,
                               typeof gNaroSettings !== "undefined" && gNaroSettings ? gNaroSettings.userId : "")
        close()
        submitted()
    }

    Component.onCompleted: footItem.visible = false

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 50
        anchors.rightMargin: 50
        anchors.bottomMargin: 24
        spacing: 20

        NaroText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTranslate("UserRate", "Thank you for choosing Tarvoli Recorder.")
            font.pixelSize: NaroTheme.fontSizeBig
            color: NaroTheme.textColor
        }
        NaroText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTranslate("UserRate", "How would you rate your overall experience?")
            color: NaroTheme.textLowColor
        }
        UserRateStars {
            id: stars
            objectName: "rateStars"
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.preferredHeight: 100
        }
        UserRateTextArea {
            id: commentBox
            objectName: "commentBox"
            Layout.fillWidth: true
            Layout.fillHeight: true
            placeholderText: qsTranslate("UserRate", "Please leave your feedback here.")
            maxLength: 500
        }
        NaroTextField {
            id: mailField
            objectName: "mailField"
            Layout.fillWidth: true
            font.pixelSize: NaroTheme.fontSizeTiny
            placeholderText: qsTranslate("UserRate", "Your e-mail address ( optional )")
        }
        NaroButton {
            objectName: "submitButton"
            Layout.alignment: Qt.AlignHCenter
            state: "Confirm"
            backgroundImplicitWidth: 100
            text: qsTranslate("UserRate", "Submit")
            enabled: commentBox.text !== "" || stars.rate > 0
            onClicked: window.submit()
        }
    }
}
