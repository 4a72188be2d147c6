import QtQuick
import VelRecorderUtilsUI

// The frameless base window: a transparent surface with a rounded, bordered panel inset by
// `margins`, the room where the panel's shadow falls. Windows built on it set their own flags,
// size (content + 2 x margins) and content inset. Placement functions work in the virtual
// desktop's logical coordinates.
Window {
    id: window

    property bool backgroundVisible: true
    property color backgroundColor: NaroTheme.aideAltColor
    property int radius: 20
    property int margins: NaroTheme.layerEnable ? 8 : 0

    title: "NaroWindow"
    color: "transparent"

    // The usable size of a screen: its size less the strips of the virtual desktop that are not
    // available (panels, task bars).
    function __usableSize(tScreen) {
        const all = NaroUtilsFunc.getAllScreenRect()
        return Qt.size(tScreen.width - (all.width - tScreen.desktopAvailableWidth),
                       tScreen.height - (all.height - tScreen.desktopAvailableHeight))
    }

    // A window made in C++ (a QQuickView) shows QML no screen of its own; its centre tells.
    function __screenOf(win) {
        return win.screen ? win.screen
                          : NaroUtilsFunc.getScreenForPoint(Qt.point(win.x + win.width / 2,
                                                                     win.y + win.height / 2))
    }

    function __clampInto(tScreen, usable, px, py) {
        return Qt.point(Math.max(tScreen.virtualX, Math.min(px, tScreen.virtualX + usable.width - width)),
                        Math.max(tScreen.virtualY, Math.min(py, tScreen.virtualY + usable.height - height)))
    }

    function showScreenCenter() {
        if (screen) {
            x = screen.virtualX + (screen.width - width) / 2
            y = screen.virtualY + (screen.height - height) / 2
        }
        visible = true
    }

    function setGeometry(gx, gy, gw, gh) {
        x = gx
        y = gy
        width = gw
        height = gh
    }

    function setGeometryRect(rect) {
        setGeometry(rect.x, rect.y, rect.width, rect.height)
    }

    function showWindowCenter(parentWindow, isUpdateSize = true) {
        if (parentWindow === null || parentWindow === undefined) {
            showScreenCenter()
            return
        }
        const oldWidth = width
        const oldHeight = height
        const target = __screenOf(parentWindow)
        const usable = __usableSize(target)
        if (Qt.platform.os === "osx" && typeof gNativeEvent !== "undefined") {
            const dock = gNativeEvent.getDockGeometry()
            if (dock.height > 0)
                usable.height -= dock.height / target.devicePixelRatio
        }
        const at = __clampInto(target, usable,
                               parentWindow.x + parentWindow.width / 2 - width / 2,
                               parentWindow.y + parentWindow.height / 2 - height / 2)
        screen = target
        x = at.x
        y = at.y
        // Only a size the screen change altered is given back: assigning it anyway would cut
        // the size bindings of windows that follow their content (message boxes, menus).
        if (isUpdateSize) {
            if (width !== oldWidth)
                width = oldWidth
            if (height !== oldHeight)
                height = oldHeight
        }
        show()
    }

    function limitScreen() {
        if (!screen)
            return
        const at = __clampInto(screen, __usableSize(screen), x, y)
        x = at.x
        y = at.y
    }

    function showTargBottom(targItem, addX = 0, addY = 0) {
        // Placed before it is mapped: shown first, the window manager would put it somewhere
        // of its own and the move would follow later (on a busy desktop, visibly).
        __placeUnder(targItem, addX, addY)
        show()
        // Rows made when it opens may change the height, which matters when it opens upwards.
        __placeUnder(targItem, addX, addY)
    }

    function __placeUnder(targItem, addX, addY) {
        const bottomLeft = targItem.mapToGlobal(0, targItem.height)
        x = addX + bottomLeft.x
        let targetY = addY + bottomLeft.y
        if (targetY + height > screen.height + screen.virtualY)
            targetY = targItem.mapToGlobal(0, 0).y - addY - height
        y = targetY
    }

    Rectangle {
        id: background
        objectName: "windowBackground"
        anchors.fill: parent
        anchors.margins: window.margins
        z: -1
        visible: window.backgroundVisible
        color: window.backgroundColor
        radius: window.radius
        border.width: 1
        border.color: NaroTheme.borderColor
        layer.enabled: NaroTheme.layerEnable && visible
        layer.effect: NaroGlow {}
    }
}
