import QtQuick
import VelRecorderUtilsUI

// The message box content in a modal popup of the current window; a short message sits
// centred in the 131 px panel.
NaroPopup {
    id: popup

    property alias centerBoxItem: item
    property alias messageText: item.messageText
    property alias subMessageText: item.subMessageText
    property alias subMessage: item.subMessage
    property alias acceptText: item.acceptText
    property alias cancelText: item.cancelText
    property alias cancelButtonVisible: item.cancelButtonVisible
    property alias acceptButton: item.acceptButton
    property alias closeButtonIsReject: item.closeButtonIsReject
    property alias iconSource: item.imageSource
    property alias imageSource: item.imageSource

    width: 476
    height: Math.max(item.implicitHeight, 131) + 2 * contentMargins

    NaroMessageBoxItem {
        id: item
        anchors.centerIn: parent
        width: popup.width - 2 * popup.contentMargins - popup.leftPadding - popup.rightPadding
        height: implicitHeight
        onAcceptClicked: if (popup.opened) popup.accept()
        onRejectClicked: if (popup.opened) popup.reject()
        // A close button that does not count as reject just closes the popup.
        onCloseClicked: if (popup.opened) popup.close()
    }
}
