import QtQuick
import VelRecorderUtilsUI

// A message box in a frameless application-modal window of its own. Each answer is reported
// once, before the window hides: an answer given from inside an answer's handler, or a second
// click or key press arriving before the window is hidden, is ignored.
NaroWindow {
    id: box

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
    property var customData
    property bool __answering: false

    signal accepted()
    signal rejected()
    signal messageClosed()

    width: 476
    height: Math.max(item.implicitHeight, 131) + 2 * margins
    backgroundColor: NaroTheme.aideAltColor
    // A dialog: on X11 only dialog-like windows carry WM_TRANSIENT_FOR, which lets the window
    // manager keep the box with the window it belongs to (minimised, raised and stacked together).
    flags: Qt.Dialog | Qt.FramelessWindowHint
    modality: Qt.ApplicationModal

    function __answer(report) {
        if (__answering)
            return
        __answering = true
        report()
        close()
        __answering = false
    }

    function accept() { __answer(accepted) }
    function reject() { __answer(rejected) }
    function messageClose() { __answer(messageClosed) }

    function open() {
        show()
        raise()
        requestActivate()
    }

    NaroMessageBoxItem {
        id: item
        // Sized by the box, not by its content item, which has no size until the window is on
        // the screen: the text wraps at its real width at once, so the box's height is final
        // before it shows.
        x: box.margins
        y: box.margins
        width: box.width - 2 * box.margins
        height: box.height - 2 * box.margins
        dragTarget: box
        // Only a shown box takes the user's answer.
        onAcceptClicked: if (box.visible) box.accept()
        onRejectClicked: if (box.visible) box.reject()
        onCloseClicked: if (box.visible) box.messageClose()
    }
}
