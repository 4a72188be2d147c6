import QtQuick
import QtQuick.Window
import VelRecorderUtilsUI

// The home window's frame: its fixed size, frameless flags, close-to-tray and placement. The tray
// and a second program start bring it back through showMainWindow(), which the recording flow
// blocks through canShowMainWindow while it runs.
SystemWindow {
    id: mainWindow

    property double scaleDevicePixelRatio: 1.0
    property size mainWindowSize: Qt.size(995 * scaleDevicePixelRatio + 20, 156 * scaleDevicePixelRatio + 20 + 20)
    property int windowFlags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowMinimizeButtonHint
                              | Qt.WindowMaximizeButtonHint | Qt.WindowSystemMenuHint
    property bool canShowMainWindow: true

    title: "Orvane Record"
    width: mainWindowSize.width
    height: mainWindowSize.height
    // Over the picking window that is its transient parent, the home window stays on top.
    flags: transientParent ? (windowFlags | Qt.WindowStaysOnTopHint) : windowFlags
    color: "transparent"
    // Shown as soon as it is made.
    visible: true

    // Closing only hides: the program lives on in the tray.
    onClosing: close => {
        close.accepted = false
        minimumSystemTray()
    }

    function showMainWindow() {
        if (!canShowMainWindow)
            return
        if (visibility === Window.Hidden || visibility === Window.Minimized)
            showNormal()
        requestActivate()
        if (visibility !== Window.Maximized && visibility !== Window.FullScreen) {
            if (width !== mainWindowSize.width)
                width = mainWindowSize.width
            if (height !== mainWindowSize.height)
                height = mainWindowSize.height
        }
    }

    function minimumSystemTray() {
        if (visibility !== Window.Hidden)
            visibility = Window.Hidden
    }

    function showScreenCenter(cScreen = null) {
        const target = cScreen || screen
        if (!target)
            return
        x = target.virtualX + (target.width - width) / 2
        y = target.virtualY + (target.height - height) / 2
    }

    function showScreenBottom(cScreen = null) {
        const target = cScreen || screen
        if (!target)
            return
        NaroUtilsFunc.showBottom(Qt.rect(target.virtualX, target.virtualY, target.width, target.height),
                                 mainWindow, 40)
    }

    // macOS drops the transparency when a window leaves full screen; the flags are put back
    // once the change has settled.
    onVisibilityChanged: {
        if (Qt.platform.os !== "osx")
            return
        Qt.callLater(() => {
            mainWindow.flags = Qt.Window
            mainWindow.color = "#01000000"
            mainWindow.flags = Qt.binding(() => mainWindow.transientParent
                                          ? (mainWindow.windowFlags | Qt.WindowStaysOnTopHint)
                                          : mainWindow.windowFlags)
            mainWindow.color = "transparent"
        })
    }
}
