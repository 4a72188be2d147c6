// The invisible host window of the file and folder pickers. Qt Quick's own dialog is drawn
// inside the window that hosts it, so the host takes the dialog's size and sits centred over
// the window that declared the picker; a desktop dialog is a window of its own and leaves the
// host without size or content.

function nativeDialogWanted() {
    return typeof gNaroSettings !== "undefined" && gNaroSettings !== null
            && gNaroSettings.valueBool("UI/nativeFileDialogs", false)
}

function __popupItemOf(host) {
    const root = host.contentItem
    if (!root)
        return null
    for (let i = 0; i < root.children.length; ++i) {
        const layer = root.children[i]
        if (!String(layer).startsWith("QQuickOverlay"))
            continue
        for (let j = layer.children.length - 1; j >= 0; --j) {
            if (String(layer.children[j]).startsWith("QQuickPopupItem"))
                return layer.children[j]
        }
    }
    return null
}

function prepare(host, useNative) {
    if (useNative) {
        host.width = 1
        host.height = 1
    }
    host.show()
    host.requestActivate()
}

function fitToDialog(host, useNative) {
    if (useNative)
        return
    const popup = __popupItemOf(host)
    if (!popup)
        return
    host.width = Qt.binding(() => Math.max(1, popup.width))
    host.height = Qt.binding(() => Math.max(1, popup.height))
    const over = host.transientParent
    const area = over ? Qt.rect(over.x, over.y, over.width, over.height)
                      : Qt.rect(host.screen.virtualX, host.screen.virtualY, host.screen.width, host.screen.height)
    const s = host.screen
    host.x = Math.max(s.virtualX, Math.min(Math.round(area.x + (area.width - popup.width) / 2),
                                           s.virtualX + s.width - popup.width))
    host.y = Math.max(s.virtualY, Math.min(Math.round(area.y + (area.height - popup.height) / 2),
                                           s.virtualY + s.height - popup.height))
    popup.x = 0
    popup.y = 0
    // The keyboard goes to the dialog (Escape cancels, arrows move in the list).
    popup.forceActiveFocus()
}

// A file URL from the dialog as a plain local path, percent escapes decoded.
function localPath(url) {
    return QmlHelper.urlDecode(NaroUtilsFunc.transLocalPath(url))
}
