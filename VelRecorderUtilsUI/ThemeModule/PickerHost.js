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
    // The host follows what the dialog asks for, not the popup's present size: a popup is kept
    // inside its window, so a host sized by it would stay as small as it happened to be when
    // the dialog opened (a reopened picker came up a few rows high).
    const s = host.screen
    const wanted = () => Qt.size(Math.max(1, Math.min(popup.implicitWidth, s.width)),
                                 Math.max(1, Math.min(popup.implicitHeight, s.height)))
    host.width = Qt.binding(() => wanted().width)
    host.height = Qt.binding(() => wanted().height)
    const over = host.transientParent
    const area = over ? Qt.rect(over.x, over.y, over.width, over.height)
                      : Qt.rect(s.virtualX, s.virtualY, s.width, s.height)
    const size = wanted()
    host.x = Math.max(s.virtualX, Math.min(Math.round(area.x + (area.width - size.width) / 2),
                                           s.virtualX + s.width - size.width))
    host.y = Math.max(s.virtualY, Math.min(Math.round(area.y + (area.height - size.height) / 2),
                                           s.virtualY + s.height - size.height))
    popup.x = 0
    popup.y = 0
    // The keyboard goes to the dialog (Escape cancels, arrows move in the list).
    popup.forceActiveFocus()
}

// A file URL from the dialog as a plain local path, percent escapes decoded.
function localPath(url) {
    return QmlHelper.urlDecode(NaroUtilsFunc.transLocalPath(url))
}
