import QtQuick
import QtQuick.Window
import Orvane.Control 1.0
import Orvane.Window 1.0
import VelRecorderUtilsUI
import "../PublicUI"
import "../InfoEvent/InfoRecord.js" as InfoRecord

// One picking window over one whole screen: the shared selection drawn on this screen, the
// dimming around it, the handles and the size panel (region mode), or the full-screen panel.
Window {
    id: holder

    property int currentScreenIndex: 0
    property alias curScreen: pickingArea.curScreen
    property var pickingHildManager: null
    property bool adjusting: false
    property bool isFullScreenMode: true
    property int bordingMargin: 5
    property rect lastValidRect: Qt.rect(0, 0, 0, 0)
    property bool autoPickingArea: false
    property alias picking: pickingArea.visible
    property bool isOnTop: true
    property bool enableCrossScreenPicking: false
    property bool m_alive: true
    // Where the size panel stands, in window coordinates.
    property point panelAt: Qt.point(0, 0)

    readonly property real ratio: NaroUtilsFunc.devicePixelRatio(holder.curScreen)
    // Without a compositing manager (the theme follows whether one runs) X shows a translucent
    // window's pixels as they are, not blended with what lies below: the picking layer then
    // draws the grabbed screen itself, dimmed, once; the clear region with its handles and the
    // size panel ride in small windows above it, so following the pointer never redraws the
    // screen.
    readonly property bool drawnBackdrop: picking && visible && !NaroTheme.layerEnable && pickingArea.picture !== null
    readonly property rect region: Qt.rect(zone.x + bordingMargin, zone.y + bordingMargin,
                                           zone.width - 2 * bordingMargin, zone.height - 2 * bordingMargin)

    signal geometryChanged(rect rect, var holder)
    signal startPicking()
    signal pickingAreaFinished(var holder)
    signal pickingScreenFinished(var holder)
    signal autoPickingAreaFinished(var holder)
    signal cancelButtonClicked()

    function setHolderGemotry(rect) {
        holder.x = rect.x
        holder.y = rect.y
        holder.width = rect.width
        holder.height = rect.height
    }

    function setRegion(r) {
        zone.x = r.x - bordingMargin
        zone.y = r.y - bordingMargin
        zone.width = r.width + 2 * bordingMargin
        zone.height = r.height + 2 * bordingMargin
    }

    function enterPicking() {
        if (!autoPickingArea)
            return
        pickingArea.screenShot()
        pickingArea.visible = true
    }

    function leavePicking() {
        pickingArea.clear()
        pickingArea.visible = false
        updateMask()
    }

    // rect: the shared selection in global device pixels.
    function setPixelRect(rect) {
        if (adjusting)
            return
        isFullScreenMode = false
        const s = holder.curScreen
        setRegion(Qt.rect((rect.x - s.virtualX) / ratio, (rect.y - s.virtualY) / ratio,
                          rect.width / ratio, rect.height / ratio))
    }

    function getPixelRect() {
        const s = holder.curScreen
        return Qt.rect(region.x * ratio + s.virtualX, region.y * ratio + s.virtualY,
                       region.width * ratio, region.height * ratio)
    }

    function setFull() {
        isFullScreenMode = true
        setRegion(Qt.rect(0, 0, holder.curScreen.width, holder.curScreen.height))
    }

    function updateMask() {
        if (!m_alive)
            return
        Qt.callLater(holder.updateSizeDisplayPosition)
    }

    function updateSizeDisplayPosition() {
        if (!m_alive)
            return
        const z = Qt.rect(zone.x, zone.y, zone.width, zone.height)
        const W = holder.width, H = holder.height
        const panelW = 358, panelH = 192, margin = 20
        const D = panelH + 40 + margin
        const cx = z.x + z.width / 2, cy = z.y + z.height / 2
        // Nothing picked (the bare desktop under the pointer): nothing to size.
        if (isFullScreenMode || region.width <= 0 || region.height <= 0 || cx < 0 || cy < 0 || cx > W || cy > H) {
            if (sizePanel.visible)
                console.log("hide size display")
            sizePanel.visible = false
            return
        }
        // Below or above the region, centred on it but kept on the screen, so that all of it
        // and its cancel button can be reached near the screen's side edges.
        const centredX = Math.max(0, Math.min(W - panelW, z.x + (z.width - panelW) / 2))
        if (H > z.y + z.height + D)
            panelAt = Qt.point(centredX, z.y + z.height + margin)
        else if (z.y > D)
            panelAt = Qt.point(centredX, z.y - D - margin)
        else if (z.x > panelW)
            panelAt = Qt.point(z.x - panelW - margin, (H - D) / 2)
        else if (W > z.x + z.width + panelW)
            panelAt = Qt.point(z.x + z.width + margin, (H - D) / 2)
        else
            panelAt = Qt.point((z.x + z.width - panelW) / 2, z.y + z.height - D - margin - 40 - margin)
        sizePanel.visible = true
    }

    // A region stays on one screen and at least 100 x 100 device pixels; otherwise it goes back
    // to where the move, resize or typed size began.
    function checkedRectInScreen() {
        console.log("checkedRectInScreen called")
        const p = region
        const s = holder.curScreen
        const w = s.width, h = s.height
        if (p.x >= w || p.x + p.width <= 0 || p.y >= h || p.y + p.height <= 0) {
            const g = getPixelRect()
            const target = NaroUtilsFunc.getScreenForPoint(NaroUtilsFunc.getRectCenterPoint(g), false)
            const targetRatio = NaroUtilsFunc.devicePixelRatio(target)
            const targetRect = Qt.rect(target.virtualX, target.virtualY,
                                       target.width * targetRatio, target.height * targetRatio)
            if (!NaroUtilsFunc.rectContainsRect(targetRect, g))
                setRegion(lastValidRect)
            return
        }
        if (!(p.x >= 0 && p.x + p.width <= w && p.y >= 0 && p.y + p.height <= h)) {
            setRegion(lastValidRect)
            return
        }
        if (p.width * ratio < 100 || p.height * ratio < 100)
            setRegion(lastValidRect)
    }

    function beginAdjust() {
        adjusting = true
        lastValidRect = region
    }

    function endAdjust() {
        checkedRectInScreen()
        adjusting = false
    }

    function zoneChanged() {
        updateMask()
        if (adjusting || picking)
            geometryChanged(getPixelRect(), zone)
    }

    // Typed sizes are in device pixels; a locked ratio sets the other side too.
    function applyTypedWidth(text) {
        const value = parseInt(text)
        if (isNaN(value) || value < 0)
            return
        lastValidRect = region
        const manager = pickingHildManager
        zone.width = value / ratio + 2 * bordingMargin
        if (manager && manager.aspectRatioLocked)
            zone.height = Math.round(value / ratio * manager.aspectRatioSize.height / manager.aspectRatioSize.width)
                          + 2 * bordingMargin
        checkedRectInScreen()
        InfoRecord.recordCustom("Result_EditSize", { "Size": widthField.text + "*" + heightField.text })
    }

    function applyTypedHeight(text) {
        const value = parseInt(text)
        if (isNaN(value) || value < 0)
            return
        lastValidRect = region
        const manager = pickingHildManager
        zone.height = value / ratio + 2 * bordingMargin
        if (manager && manager.aspectRatioLocked)
            zone.width = Math.round(value / ratio * manager.aspectRatioSize.width / manager.aspectRatioSize.height)
                         + 2 * bordingMargin
        checkedRectInScreen()
        InfoRecord.recordCustom("Result_EditSize", {
            "Size": Math.round((zone.width - 2 * bordingMargin) * ratio) + "*"
                    + Math.round((zone.height - 2 * bordingMargin) * ratio) })
    }

    function ratioText() {
        const manager = pickingHildManager
        if (!manager || !manager.aspectRatioLocked)
            return "Custom"
        return manager.aspectRatioSize.width + ":" + manager.aspectRatioSize.height
    }

    function syncRatioBox() {
        const index = ratioBox.find(ratioText())
        ratioBox.currentIndex = index >= 0 ? index : 0
    }

    title: "HalvexExcludeWnd"
    color: holder.isFullScreenMode ? "transparent" : Qt.rgba(0, 0, 0, 0.6)

    Component.onCompleted: {
        holder.flags = holder.flags | (Qt.platform.os === "osx"
            ? (Qt.Tool | Qt.FramelessWindowHint | Qt.NoDropShadowWindowHint | Qt.WindowStaysOnTopHint)
            : (Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint))
    }
    Component.onDestruction: m_alive = false
    onDrawnBackdropChanged: {
        zone.parent = drawnBackdrop ? holder.zoneKeeper : holder.contentItem
        sizePanel.parent = drawnBackdrop ? panelWindow.contentItem : holder.contentItem
        cancelRegion.parent = drawnBackdrop ? panelWindow.contentItem : holder.contentItem
        if (drawnBackdrop)
            panelWindow.cutToShape()
    }
    onPickingHildManagerChanged: syncRatioBox()

    Connections {
        target: holder.pickingHildManager
        function onAspectRatioLockedChanged() { holder.syncRatioBox() }
        function onAspectRatioSizeChanged() { holder.syncRatioBox() }
    }

    // The grabbed screen, dimmed: drawn once while the picking layer follows the pointer
    // without a compositing manager.
    Item {
        objectName: "drawnBackdrop"
        anchors.fill: parent
        visible: holder.drawnBackdrop
        PixmapDisplay {
            id: backdropPicture
            anchors.fill: parent
        }
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.6)
        }
    }
    Connections {
        target: pickingArea
        function onPictureChanged() { backdropPicture.setPixmap(pickingArea.picture) }
    }

    Item {
        id: zone
        objectName: "zone"
        // Only its geometry counts while the backdrop is drawn: hidden, and held apart, so that
        // its moves never ask this window for a frame.
        visible: !holder.drawnBackdrop

        // Dimming outside the region: the window's clear colour, cleared back to transparent
        // over the region. Blending a translucent layer over the whole screen instead costs
        // every frame a pass over every pixel in software OpenGL.
        PunchHole {
            objectName: "undimmedRegion"
            visible: !holder.isFullScreenMode
            x: holder.bordingMargin
            y: holder.bordingMargin
            width: Math.max(0, zone.width - 2 * holder.bordingMargin)
            height: Math.max(0, zone.height - 2 * holder.bordingMargin)
        }

        onXChanged: holder.zoneChanged()
        onYChanged: holder.zoneChanged()
        onWidthChanged: holder.zoneChanged()
        onHeightChanged: holder.zoneChanged()

        Rectangle {
            anchors.fill: parent
            visible: holder.isFullScreenMode
            color: "#80000000"
        }

        // Moves the region with the pointer, without bounds; the check on release decides.
        MouseArea {
            id: moveArea
            objectName: "moveArea"
            property point pressScene: Qt.point(0, 0)
            property point startZone: Qt.point(0, 0)
            anchors.fill: parent
            anchors.margins: holder.bordingMargin
            enabled: !holder.isFullScreenMode
            cursorShape: Qt.SizeAllCursor
            onPressed: function (mouse) {
                pressScene = mapToItem(null, mouse.x, mouse.y)
                startZone = Qt.point(zone.x, zone.y)
                holder.beginAdjust()
            }
            onPositionChanged: function (mouse) {
                if (!pressed)
                    return
                const scene = mapToItem(null, mouse.x, mouse.y)
                zone.x = startZone.x + scene.x - pressScene.x
                zone.y = startZone.y + scene.y - pressScene.y
            }
            onReleased: holder.endAdjust()
            onCanceled: holder.endAdjust()
        }

        AdjustSizeItem {
            id: adjustItem
            objectName: "adjustItem"
            anchors.fill: parent
            window: zone
            enableAdjustHelper: !holder.isFullScreenMode
            aspectRatio: holder.pickingHildManager && holder.pickingHildManager.aspectRatioLocked
                         ? holder.pickingHildManager.aspectRatioSize.width / holder.pickingHildManager.aspectRatioSize.height
                         : -1
            onDragStarted: holder.beginAdjust()
            onDragFinished: holder.endAdjust()
        }

        // The full-screen panel: what the screen is, start and cancel.
        MouseArea {
            id: fullHover
            anchors.fill: parent
            enabled: holder.isFullScreenMode
            visible: holder.isFullScreenMode
            hoverEnabled: true
            acceptedButtons: Qt.NoButton

            Column {
                objectName: "fullScreenPanel"
                anchors.centerIn: parent
                width: 400
                height: 200
                visible: fullHover.containsMouse || cancelFull.hovered
                spacing: 8

                NaroText {
                    objectName: "screenNameText"
                    width: parent.width
                    height: 40
                    horizontalAlignment: Text.AlignHCenter
                    color: "#FFFFFF"
                    font.pixelSize: 48
                    font.bold: true
                    text: holder.curScreen && holder.curScreen.name !== "" ? holder.curScreen.name
                                                                             : qsTranslate("QObject", "Full Screen")
                }
                NaroText {
                    objectName: "screenSizeText"
                    width: parent.width
                    height: 40
                    horizontalAlignment: Text.AlignHCenter
                    color: "#FFFFFF"
                    font.pixelSize: 16
                    font.weight: Font.Medium
                    text: holder.width * holder.ratio + " * " + holder.height * holder.ratio + " @ "
                          + Math.round(QmlHelper.getScreenRefreshRate(holder.currentScreenIndex)) + "Hz"
                }
                StartRecordingButton {
                    objectName: "startFullButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    onClicked: {
                        InfoRecord.clickStart("Display")
                        holder.pickingScreenFinished(holder)
                    }
                }
                Item { width: 1; height: 4 }
                CancelRecordButton {
                    id: cancelFull
                    objectName: "cancelFullButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    onClicked: {
                        InfoRecord.exitRecording("Display")
                        holder.cancelButtonClicked()
                    }
                }
            }
        }
    }

    // The size panel of region mode.
    Rectangle {
        id: sizePanel
        objectName: "sizePanel"
        x: holder.drawnBackdrop ? 0 : holder.panelAt.x
        y: holder.drawnBackdrop ? 0 : holder.panelAt.y
        width: 358
        height: 192
        radius: 8
        z: 100
        visible: false
        color: NaroTheme.aideAltColor
        onVisibleChanged: holder.updateMask()

        Grid {
            anchors.fill: parent
            anchors.margins: 20
            columns: 2
            rowSpacing: 12
            columnSpacing: 12
            verticalItemAlignment: Grid.AlignVCenter

            NaroText {
                width: 90
                text: qsTranslate("QObject", "Size")
                font.pixelSize: 14
            }
            Row {
                spacing: 8
                NaroTextField {
                    id: widthField
                    objectName: "widthField"
                    width: 92
                    height: 36
                    validator: IntValidator { bottom: 0 }
                    inputMethodHints: Qt.ImhHiddenText
                    text: Math.round((zone.width - 2 * holder.bordingMargin) * holder.ratio)
                    onEditingFinished: holder.applyTypedWidth(text)
                }
                NaroText {
                    height: 36
                    text: "x"
                    font.pixelSize: 14
                }
                NaroTextField {
                    id: heightField
                    objectName: "heightField"
                    width: 92
                    height: 36
                    validator: IntValidator { bottom: 0 }
                    inputMethodHints: Qt.ImhHiddenText
                    text: Math.round((zone.height - 2 * holder.bordingMargin) * holder.ratio)
                    onEditingFinished: holder.applyTypedHeight(text)
                }
            }
            NaroText {
                width: 90
                text: qsTranslate("QObject", "Aspect Ratio")
                font.pixelSize: 14
            }
            NaroComboBox {
                id: ratioBox
                objectName: "ratioBox"
                width: 216
                height: 36
                model: [qsTranslate("QObject", "Custom"), "16:9", "9:16", "4:3", "3:4", "1:1"]
                onActivated: {
                    const manager = holder.pickingHildManager
                    if (!manager)
                        return
                    InfoRecord.recordCustom("Click_AspectRatio", {})
                    if (currentIndex === 0) {
                        manager.aspectRatioLocked = false
                        InfoRecord.resultCustomRatio("Custom")
                    } else {
                        const parts = currentText.split(":")
                        manager.setMaskScale(parseInt(parts[0]), parseInt(parts[1]))
                        InfoRecord.resultCustomRatio(currentText)
                    }
                }
            }
        }
        StartRecordingButton {
            objectName: "startRegionButton"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            width: parent.width - 40
            onClicked: {
                InfoRecord.clickStart("Custom")
                holder.pickingAreaFinished(holder)
            }
        }
    }
    CancelRecordButton {
        id: cancelRegion
        objectName: "cancelRegionButton"
        visible: sizePanel.visible
        z: 100
        x: sizePanel.x + (sizePanel.width - width) / 2
        y: sizePanel.y + sizePanel.height + 12
        onClicked: {
            InfoRecord.exitRecording("Custom")
            holder.cancelButtonClicked()
        }
    }

    // The clear region with its handles over the drawn backdrop, composed by the X server from
    // the grabbed picture: a new highlight moves this window, no frame is drawn.
    HighlightWindow {
        id: highlightPatch
        objectName: "highlightWindow"
        holder: holder
        picture: holder.drawnBackdrop ? pickingArea.picture : null
        area: Qt.rect(zone.x, zone.y, zone.width, zone.height)
        clear: holder.region
        handleColor: NaroTheme.purpleColorHigh
        // Shown on the screen that holds part of the region.
        visible: holder.drawnBackdrop && zone.x < holder.width && zone.y < holder.height
                 && zone.x + zone.width > 0 && zone.y + zone.height > 0
    }
    // Holds `zone` while the backdrop is drawn: an item of no window, so its moves ask no window
    // for a frame.
    property Item zoneKeeper: Item {}
    // The size panel and its cancel button while the backdrop is drawn, in a window cut to
    // their shapes: nothing of the screen shows in it, so a move with the same sizes is the X
    // server's copy of its pixels, not a new frame. Its buttons take the clicks on that shape;
    // around it the picking window below takes them.
    Window {
        id: panelWindow
        objectName: "sizePanelWindow"

        // The panel at the window's corner, the button centred 12 px below it.
        function cutToShape() {
            gCursorWindowRect.setShape(panelWindow, [
                [Qt.rect(0, 0, sizePanel.width, sizePanel.height), sizePanel.radius],
                [Qt.rect((sizePanel.width - cancelRegion.width) / 2, sizePanel.height + 12, cancelRegion.width,
                         cancelRegion.height), cancelRegion.width / 2]])
        }

        flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.BypassWindowManagerHint
               | Qt.WindowDoesNotAcceptFocus
        color: NaroTheme.aideAltColor
        screen: holder.screen
        x: holder.x + Math.round(holder.panelAt.x)
        y: holder.y + Math.round(holder.panelAt.y)
        width: sizePanel.width
        height: sizePanel.height + 12 + cancelRegion.height
        visible: holder.drawnBackdrop && (sizePanel.visible || warming)

        // Shown for its first frame when the backdrop is first drawn: the first frame of a
        // window sets up its graphics, long enough on a busy machine to hold up the highlight
        // when the panel first appears under a picked window.
        property bool warming: true
        onFrameSwapped: warming = false
    }

    PickingArea {
        id: pickingArea
        objectName: "pickingArea"
        anchors.fill: parent
        z: 50
        visible: false
        curScreen: holder.screen
        holderWindow: holder
        heldBy: panelWindow
        backdropDrawn: holder.drawnBackdrop
        onStartPicking: {
            holder.adjusting = true
            holder.startPicking()
        }
        onRectChanged: function (rect) {
            holder.setRegion(rect)
        }
        onNeedRestore: {
            holder.adjusting = false
            const r = holder.region
            if (r.width < 50 || r.height < 50)
                return
            const w = holder.width, h = holder.height
            let x = r.x, y = r.y, right = r.x + r.width, bottom = r.y + r.height
            right = Math.min(right, w)
            bottom = Math.min(bottom, h)
            x = Math.max(x, 0)
            y = Math.max(y, 0)
            const clipped = Qt.rect(x, y, right - x, bottom - y)
            if (clipped.x !== r.x || clipped.y !== r.y || clipped.width !== r.width || clipped.height !== r.height)
                holder.setRegion(clipped)
            holder.autoPickingAreaFinished(holder)
        }
    }
}
