import QtQuick
import QtQuick.Templates as T
import QtTest
import VelRecorderUtilsUI

// Every type of the window layer in both palettes, without a warning, kept as pictures in the
// test output folder: the in-window types on one page (menu open with its row states,
// tooltips, macOS buttons; then the popup message box and MPopup), and each window type on its
// own picture with its shadow.
Rectangle {
    id: root
    width: 980
    height: 640
    color: NaroTheme.backgroundColor

    Row {
        x: 24
        y: 24
        spacing: 32

        Column {
            width: 220
            spacing: 4
            NaroText { text: "Menu rows"; color: NaroTheme.textLowColor }
            NaroMenuItem { width: 220; text: "Built-in camera"; checked: true }
            NaroMenuItem { width: 220; text: "USB camera" }
            NaroMenuItem { width: 220; text: "Highlighted row"; highlighted: true }
            NaroMenuItem { width: 220; text: "Unavailable"; enabled: false }
            NaroMenuItem { width: 220; text: "Effects"; checkable: false; fontText: "\ue620"; redDot: true }
            NaroMenuItem { width: 220; text: "Language"; checkable: false; enabledSubMenu: true }
            NaroMenuItem { width: 220; text: "Hide desktop icons"; checkable: false; leftCheckedIconVisible: true; customChecked: true; tipsButtonVisible: true }
            NaroMenuSeparator { width: 220 }
            NaroMenuItem { width: 220; text: "Quit"; checkable: false }
        }

        Column {
            spacing: 40
            NaroText { text: "macOS title buttons"; color: NaroTheme.textLowColor }
            Row {
                spacing: 24
                MacSystemBtns { isShowMinimizeBtn: true; isShowMaximizeBtn: true }
                MacSystemBtns { isShowMinimizeBtn: true; isShowMaximizeBtn: true; isMaximizeState: true; isHover: true }
            }
            NaroButton {
                id: tipButton
                text: "Hover for a tooltip"
                NaroToolTip { id: plainTip; text: "Pause the recording (Ctrl+Shift+P)" }
            }
            Item { width: 1; height: 20 }
            NaroButton {
                id: bubbleButton
                text: "Microphone"
                // Recoloured as the device buttons' hints are.
                NaroToolTipTriangle {
                    id: bubbleTip
                    text: "The microphone is off"
                    centerBackground.color: NaroTheme.mainColor
                    textColor: "#FFFFFF"
                }
            }
        }

        Item {
            width: 320
            height: 400
            NaroButton { id: menuButton; text: "Aspect ratio" }
            NaroMenu {
                id: menu
                y: menuButton.height + 4
                NaroMenuItem { text: "16:9"; checked: true }
                NaroMenuItem { text: "4:3" }
                NaroMenuItem { text: "1:1 square" }
                NaroMenuSeparator {}
                NaroMenuItem { text: "Custom…"; checkable: false; enabledSubMenu: true }
            }
        }
    }

    NaroMessageBoxPopup {
        id: popupBox
        messageText: "Remove this clip from the timeline?"
        subMessageText: "You can undo it with Ctrl+Z."
    }
    MPopup {
        id: lightPopup
        x: 40
        y: 420
        width: 300
        height: 150
        NaroText { anchors.centerIn: parent; text: "Crop the recording" }
    }

    Component {
        id: windowMenuComponent
        NaroWindowMenu {
            id: windowMenu
            autoClose: false
            NaroMenuItem { text: "FaceTime HD Camera"; checked: true; T.ButtonGroup.group: windowMenu.buttonGroup }
            NaroMenuItem { text: "USB Video Device"; T.ButtonGroup.group: windowMenu.buttonGroup }
            NaroMenuSeparator {}
            NaroMenuItem { text: "No camera"; checkable: false; fontText: "\ue60b" }
        }
    }
    Component {
        id: messageBoxComponent
        NaroMessageBox {
            messageText: "Delete this recording?"
            subMessageText: "The video and its project are removed from the disk."
            acceptText: "Delete"
            cancelText: "Cancel"
            Component.onCompleted: centerBoxItem.titleVisible = true
        }
    }
    Component {
        id: dialogComponent
        NaroWindowDialogMove {
            width: 420 + 2 * margins
            height: 240 + 2 * margins
            dialogTitle: "Rate the recorder"
            NaroText {
                anchors.centerIn: parent
                text: "How do you like the recorder so far?"
            }
            Component.onCompleted: {
                const ok = Qt.createQmlObject('import VelRecorderUtilsUI; NaroButton { state: "Confirm"; text: "Send" }', footItem)
                ok.anchors.right = footItem.right
                ok.anchors.rightMargin = 16
                ok.anchors.verticalCenter = footItem.verticalCenter
            }
        }
    }
    Component {
        id: framelessComponent
        NaroWindow {
            id: frameless
            flags: Qt.Window | Qt.FramelessWindowHint
            width: 360 + 2 * margins
            height: 200 + 2 * margins
            SystemMoveMouseArea {
                x: frameless.margins
                y: frameless.margins
                width: frameless.width - 2 * frameless.margins
                height: 40
                NaroText { x: 16; anchors.verticalCenter: parent.verticalCenter; text: "Recording settings"; font.bold: true }
            }
            NaroWindowResizeBorder { targetWindow: frameless }
        }
    }

    TestCase {
        name: "WindowGallery"
        when: windowShown

        function save(picture, file) {
            picture.save(testOutputDir + "/" + file)
        }

        function grabWindow(component, file, placement) {
            const w = createTemporaryObject(component, root)
            placement(w)
            tryVerify(() => w.visible)
            waitForRendering(w.contentItem, 1000)
            const picture = grabImage(w.contentItem)
            save(picture, file)
            w.close()
            return picture
        }

        function shootPalette(name) {
            mouseMove(tipButton, 10, 10)
            plainTip.visible = true
            bubbleTip.visible = true
            menu.open()
            tryVerify(() => plainTip.opened && bubbleTip.opened && menu.opened, 3000)
            save(grabImage(root), "page-" + name + ".png")
            plainTip.visible = false
            bubbleTip.visible = false
            menu.close()
            tryVerify(() => !menu.visible && !plainTip.visible)

            popupBox.open()
            lightPopup.open()
            tryVerify(() => popupBox.opened && lightPopup.opened)
            tryCompare(lightPopup, "opacity", 1)
            save(grabImage(root), "popups-" + name + ".png")
            popupBox.close()
            lightPopup.close()
            tryVerify(() => !popupBox.visible && !lightPopup.visible)

            const view = root.Window.window
            grabWindow(windowMenuComponent, "window-menu-" + name + ".png", w => w.showTargBottom(menuButton))
            grabWindow(dialogComponent, "dialog-" + name + ".png", w => w.showWindowCenter(view))
            grabWindow(framelessComponent, "frameless-window-" + name + ".png", w => w.showWindowCenter(view))
            return grabWindow(messageBoxComponent, "message-box-" + name + ".png", w => w.showWindowCenter(view))
        }

        function test_gallery_in_both_palettes() {
            failOnWarning(/.*/)
            // The pictures show the shadows whether or not a compositing manager runs here.
            NaroTheme.layerEnable = true
            wait(0)
            const message = shootPalette("light")
            // The corner of the window is the transparent shadow room; its middle is the panel.
            verify(message.pixel(0, 0).a < 0.3)
            compare(message.pixel(message.width / 2, Math.round(12 * Screen.devicePixelRatio)),
                    Qt.color(NaroTheme.aideAltColor))
            NaroTheme.currentTheme = 0
            shootPalette("dark")
            NaroTheme.currentTheme = 1
        }
    }
}
