import QtQuick
import VelRecorderUtilsUI

// A short-lived frameless window (drop-down menus and the like): it takes the activation when
// shown and hides as soon as it loses it, so the first click elsewhere closes it.
NaroWindow {
    id: window

    property bool autoClose: true

    flags: Qt.Popup | Qt.FramelessWindowHint
    modality: Qt.NonModal

    onVisibleChanged: {
        if (visible)
            requestActivate()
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
            if (window.autoClose && window.visible && QmlHelper.focusWindow !== null
                    && QmlHelper.focusWindow !== window)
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
        show()
        const topRight = targItem.mapToGlobal(targItem.width, 0)
        x = topRight.x
        y = topRight.y
    }
}
