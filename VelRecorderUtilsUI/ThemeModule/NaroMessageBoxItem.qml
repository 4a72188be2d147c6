import QtQuick
import QtQuick.Layouts
import VelRecorderUtilsUI

// The content of a message box: icon, message, sub-message, an optional custom slot and the
// reject / accept buttons, with an optional close button. It reports what the user did; the
// window or popup holding it turns that into its result. Dragging its background moves
// `dragTarget`.
SystemMoveMouseArea {
    id: root

    property alias messageText: messageLabel.text
    property alias subMessageText: subMessageLabel.text
    property alias message: messageLabel
    property alias subMessage: subMessageLabel
    property alias imageSource: icon.source
    property string acceptText: qsTranslate("QObject", "Yes")
    property string cancelText: qsTranslate("QObject", "No")
    property bool cancelButtonVisible: true
    property alias acceptButton: acceptBtn
    property alias rejectButton: rejectBtn
    property alias closeButton: closeBtn
    property bool closeButtonIsReject: true
    property bool titleVisible: false
    property alias customItem: customSlot
    property int customItemHeight: 40
    property bool customItemFillHight: false
    property alias systemTitleLeft: titleLeft

    signal acceptClicked()
    signal rejectClicked()
    signal closeClicked()

    implicitHeight: 44 + (icon.visible ? 56 : 0)
                    + (messageLabel.visible ? messageLabel.implicitHeight + 8 : 0)
                    + (subMessageLabel.visible ? subMessageLabel.implicitHeight + 8 : 0)
                    + (customSlot.visible ? customSlot.implicitHeight + 8 : 0) + 58

    NaroSystemTitleLeft {
        id: titleLeft
        cap: rejectBtn.visible ? 1 : 0
        onCloseClicked: closeBtn.clicked()
    }

    NaroFontButton {
        id: closeBtn
        objectName: "messageCloseButton"
        z: 1
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.top: parent.top
        anchors.topMargin: 10
        fontText: "\ue617"
        fontSize: 20
        visible: root.titleVisible && rejectBtn.visible && Qt.platform.os !== "osx"
        onClicked: {
            if (root.closeButtonIsReject)
                root.rejectClicked()
            else
                root.closeClicked()
        }
    }

    Shortcut {
        sequence: "Esc"
        enabled: rejectBtn.visible
        onActivated: root.rejectClicked()
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.bottomMargin: 20
        anchors.topMargin: 24
        spacing: 8

        NaroImage {
            id: icon
            objectName: "messageIcon"
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            Layout.alignment: Qt.AlignHCenter
            source: "qrc:/VelRecorderUtilsUI/images/tipsIcon.png"
            sourceSize: Qt.size(96, 96)
            // Drawn at half its source size, which smoothing alone does well; building its
            // mipmaps held each new box's first frame back by a few hundred ms (llvmpipe).
            mipmap: false
        }
        NaroText {
            id: messageLabel
            // The column's width before the layout's first pass, so the box's height (from
            // implicitHeight) is final before the window shows, not one resize later.
            width: column.width
            objectName: "messageText"
            Layout.fillWidth: true
            Layout.fillHeight: true
            font.pixelSize: NaroTheme.fontSizeTiny
            font.weight: Font.Medium
            color: NaroTheme.textColor
            wrapMode: Text.WordWrap
            textFormat: Text.RichText
            horizontalAlignment: Text.AlignHCenter
        }
        NaroText {
            id: subMessageLabel
            // The column's width before the layout's first pass, so the box's height (from
            // implicitHeight) is final before the window shows, not one resize later.
            width: column.width
            objectName: "subMessageText"
            Layout.fillWidth: true
            Layout.fillHeight: true
            font.pixelSize: 13
            color: NaroTheme.textLowColor
            wrapMode: Text.WordWrap
            textFormat: Text.RichText
            horizontalAlignment: Text.AlignHCenter
            visible: text !== ""
        }
        Item {
            id: customSlot
            objectName: "customItem"
            Layout.fillWidth: true
            Layout.preferredHeight: root.customItemHeight
            Layout.fillHeight: root.customItemFillHight
            implicitHeight: root.customItemHeight
            visible: false
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 20
            Layout.preferredHeight: 32
            spacing: 12

            Item { Layout.fillWidth: true }
            NaroButton {
                id: rejectBtn
                objectName: "rejectButton"
                backgroundImplicitWidth: 100
                text: root.cancelText
                visible: root.cancelButtonVisible
                backgroundColor: NaroTheme.currentTheme === 1
                                 ? (down ? "#E2E5EA" : hovered ? "#EBEDF1" : "#F0F2F5")
                                 : (enabled && (down || hovered || checked || highlighted)
                                    ? NaroTheme.aideLowColor : NaroTheme.aideAltMediumColor)
                onClicked: root.rejectClicked()
            }
            NaroButton {
                id: acceptBtn
                objectName: "acceptButton"
                state: "Confirm"
                backgroundImplicitWidth: 100
                text: root.acceptText
                onClicked: root.acceptClicked()
            }
            Item { Layout.fillWidth: true }
        }
    }
}
