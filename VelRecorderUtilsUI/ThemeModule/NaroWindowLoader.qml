import QtQuick
import VelRecorderUtilsUI

// Creates a window from a QML file only while it is wanted. `itemVisible` true loads, shows and
// activates a fresh window; false hides and destroys it. A close request on the window itself
// becomes the same hide-and-destroy. A window closed from inside its own handlers is hidden at
// once and destroyed on the next pass of the event loop, once those handlers have returned.
Loader {
    id: loader

    property string tagSource: ""
    property bool itemVisible: false
    readonly property alias itemWindow: loader.item
    property bool transientNull: true
    property bool autoShow: true
    property bool __completed: false
    property bool __closing: false
    property int __pendingUnload: 0

    signal opened()
    signal closed()

    asynchronous: false

    onItemVisibleChanged: {
        if (!__completed || __closing)
            return
        if (itemVisible)
            open()
        else
            close()
    }
    Component.onCompleted: {
        __completed = true
        if (itemVisible)
            open()
    }

    function __unload() {
        sourceComponent = undefined
        source = ""
    }

    // A deferred unload still waiting would otherwise hand back the old window.
    function __flushPendingUnload() {
        if (__pendingUnload === 0)
            return
        __pendingUnload = 0
        __unload()
        closed()
    }

    function open() {
        __flushPendingUnload()
        if (tagSource !== "" && String(source) !== tagSource)
            source = tagSource
        if (!item)
            return
        if (transientNull)
            item.transientParent = null
        if (autoShow)
            item.show()
        opened()
        if (item)
            item.requestActivate()
    }

    function close() {
        __closeNow(false)
    }

    function __closeNow(fromWindow) {
        __flushPendingUnload()
        __closing = true
        if (item) {
            item.hide()
            itemVisible = false
        }
        __closing = false
        if (fromWindow) {
            const ticket = ++__pendingUnload
            Qt.callLater(() => {
                if (__pendingUnload !== ticket)
                    return
                __pendingUnload = 0
                __unload()
                closed()
            })
            return
        }
        __unload()
        closed()
    }

    function showItem(targetsource, parentWindow = null, properties = {}) {
        if (tagSource !== targetsource)
            close()
        __flushPendingUnload()
        tagSource = targetsource
        const wasOpen = itemVisible
        setSource(targetsource, properties)
        // The same source again gives a fresh window, which is shown like any other.
        if (wasOpen)
            open()
        else
            itemVisible = true
        if (parentWindow && item)
            item.showWindowCenter(parentWindow)
    }

    function requestActivateWindow(isCheckOut = false) {
        if (!item)
            return
        item.visible = true
        if (item.visibility === Window.Minimized)
            item.visibility = Window.Windowed
        if (isCheckOut)
            NaroUtilsFunc.checkWindowOutScreen(item)
        item.requestActivate()
        item.raise()
    }

    Connections {
        target: loader.item
        ignoreUnknownSignals: true
        function onClosing(close) {
            close.accepted = false
            loader.__closeNow(true)
        }
    }
}
