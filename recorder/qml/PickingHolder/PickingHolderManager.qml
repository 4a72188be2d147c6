import QtQuick
import QtQuick.Window
import VelRecorderUtilsUI

// Covers every screen with a picking window, keeps their selection in step and hands the
// confirmed screen or region back, in global device pixels.
Item {
    id: manager

    property bool aspectRatioLocked: false
    property size aspectRatioSize: Qt.size(1, 1)
    property rect screenRecordRect: Qt.rect(0, 0, 0, 0)
    property int screenRecordIndex: 0
    property var screenWindowList: []
    property bool m_destroying: false
    property bool refrushHildering: false

    signal pickingAreaFinished(int index, rect rect)
    signal pickingScreenFinished(int index, rect rect, string screenName)
    signal startPicking()

    function customSize() {
        refrushHilderScreen()
        for (const w of screenWindowList)
            w.enterPicking()
    }

    function selectScreen() {
        refrushHilderScreen()
        for (const w of screenWindowList)
            w.setFull()
        console.log("Screen selection mode activated length:", screenWindowList.length)
    }

    function setMaskScale(wScale, hScale) {
        if (!(wScale > 0) || !(hScale > 0))
            return
        if (aspectRatioLocked && aspectRatioSize.width === wScale && aspectRatioSize.height === hScale)
            return
        aspectRatioSize = Qt.size(wScale, hScale)
        const r = screenRecordRect
        screenRecordRect = Qt.rect(r.x, r.y, Math.floor(r.height * wScale / hScale), r.height)
        aspectRatioLocked = true
    }

    function refrushHilderScreen() {
        if (refrushHildering)
            return
        refrushHildering = true
        destructionHolder()
        const screens = Qt.application.screens
        if (screens.length > 0) {
            const m = NaroUtilsFunc.getRealScreenPixel(screens[0])
            screenRecordRect = Qt.rect(m.x + 0.2 * m.width, m.y + 0.2 * m.height, 0.6 * m.width, 0.6 * m.height)
        }
        for (let j = 0; j < screens.length; ++j) {
            const w = __appendScreenHolderWindow(screens[j])
            if (!w)
                continue
            w.currentScreenIndex = j
            w.setPixelRect(screenRecordRect)
        }
        refrushHildering = false
        escShortcut.enabled = screenWindowList.length > 0
    }

    function __appendScreenHolderWindow(tScreen) {
        if (holderComponent.status !== Component.Ready) {
            console.warn("[QML] picking window cannot be created:", holderComponent.errorString())
            return null
        }
        const w = holderComponent.createObject(manager, { curScreen: tScreen, screen: tScreen })
        const list = screenWindowList.slice()
        list.push(w)
        screenWindowList = list
        // Placed before it is shown: a window shown on another screen first would take the
        // size in that screen's pixel ratio.
        const area = Qt.rect(tScreen.virtualX, tScreen.virtualY, tScreen.width, tScreen.height)
        w.setHolderGemotry(area)
        w.show()
        w.setHolderGemotry(area)
        w.pickingHildManager = manager
        w.geometryChanged.connect(function (rect, holder) { manager.screenRecordRect = rect })
        w.pickingAreaFinished.connect(__confirmRegion)
        w.pickingScreenFinished.connect(__confirmScreen)
        w.startPicking.connect(manager.startPicking)
        w.autoPickingAreaFinished.connect(function (holder) {
            for (const other of manager.screenWindowList)
                other.leavePicking()
        })
        w.cancelButtonClicked.connect(destructionHolder)
        return w
    }

    function __confirmRegion(holder) {
        const index = holder.currentScreenIndex
        const rect = holder.getPixelRect()
        destructionHolder()
        pickingAreaFinished(index, rect)
    }

    function __confirmScreen(holder) {
        const index = holder.currentScreenIndex
        const s = holder.curScreen
        const ratio = s.devicePixelRatio
        const rect = Qt.rect(s.virtualX, s.virtualY, s.width * ratio, s.height * ratio)
        const name = s.name
        destructionHolder()
        pickingScreenFinished(index, rect, name)
    }

    // Hidden at once; deleted on a later pass, since this runs inside the windows' own handlers.
    function destructionHolder() {
        if (m_destroying)
            return
        m_destroying = true
        escShortcut.enabled = false
        const list = screenWindowList
        screenWindowList = []
        m_destroying = false
        for (let i = list.length - 1; i >= 0; --i) {
            list[i].m_alive = false
            list[i].hide()
            list[i].destroy()
        }
    }

    onScreenRecordRectChanged: {
        if (m_destroying)
            return
        for (const w of screenWindowList)
            w.setPixelRect(screenRecordRect)
    }

    Component.onDestruction: destructionHolder()

    Component {
        id: holderComponent
        ScreenHolderWindow {}
    }

    Shortcut {
        id: escShortcut
        objectName: "pickingEscShortcut"
        sequence: "Esc"
        context: Qt.ApplicationShortcut
        enabled: false
        onActivated: manager.destructionHolder()
    }
}
