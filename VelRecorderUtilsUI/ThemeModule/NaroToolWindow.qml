import QtQuick
import VelRecorderUtilsUI

// A short-lived frameless window (drop-down menus and the like): it takes the activation when
// shown and hides as soon as it loses it, so the first click elsewhere closes it.
NaroWindow {
    id: window

    property bool autoClose: true

    flags: Qt.Popup | Qt.FramelessWindowHint
    modality: Qt.NonModal

    // Whether it has held the focus since it was last shown.
    property bool __hadFocus: false

    onVisibleChanged: {
        if (visible) {
            // Not from the focus window as it stands: that can still be this window, from the
            // last time it was open, until the news of the focus moving on arrives.
            __hadFocus = false
            requestActivate()
        }
    }
    onActiveChanged: {
        if (!active && autoClose && visible)
            hide()
    }
    // The focus going back to the window that opened this one leaves `active` true (it is the
    // transient parent), so the focus window itself is watched too.
    Connections {
        target: QmlHelper
        function onFocusWindowChanged() {
            const focus = QmlHelper.focusWindow
            if (focus === window)
                window.__hadFocus = true
            if (!window.autoClose || !window.visible || focus === null || focus === window)
                return
            // Until the focus has come here, the opener gaining it is the window manager catching
            // up (on a busy desktop, with the focus it gave back when a menu closed a moment ago),
            // not the user leaving the menu.
            if (!window.__hadFocus && focus === window.transientParent)
                return
            window.hide()
        }
    }
    onActiveFocusItemChanged: {
        if (activeFocusItem === null && autoClose && visible && !active)
            hide()
    }

    function checkScree(targItem) {
        const target = targItem.Window.window ? targItem.Window.window.screen : null
        if (!target || (screen && screen.virtualX === target.virtualX && screen.virtualY === target.virtualY
                        && screen.name === target.name))
            return true
        screen = target
        return false
    }

    function showAndCheckBottom(targItem) {
        showTargBottom(targItem)
        if (!checkScree(targItem))
            showTargBottom(targItem)
    }

    function showTargRight(targItem) {
        const topRight = targItem.mapToGlobal(targItem.width, 0)
        x = topRight.x
        y = topRight.y
        show()
    }
}
