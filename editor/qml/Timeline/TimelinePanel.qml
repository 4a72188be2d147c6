import QtQuick
import QtQuick.Controls
import VelRecorderUtilsUI
import OrvaneEditor 1.0
import "../InfoEvent/InfoEdit.js" as InfoEdit

// The bottom area of the editor: time ruler, the video, zoom and camera tracks, the play head
// and the hover cursor. It owns the time axis (zoom level, visible duration, time <-> pixels),
// the play position and the hover position, and relays the tracks' events to the window.
Rectangle {
    id: root

    property int totalDuration: 0
    property int previewTotalDuration: 0
    property int currentPosition: 0
    property int previewPosition: -1
    readonly property real maxVisibleSeconds: Math.max(2, Math.min(600, previewTotalDuration / 1000))
    readonly property real minVisibleSeconds: 2
    readonly property real extraVisibleMs: 100
    readonly property real flickableContentX: trackFlickable.contentX
    readonly property real flickableWidth: trackFlickable.width
    readonly property int zoomItemCount: zoomTrack.itemCount
    readonly property int cameraItemCount: cameraTrack.itemCount
    property real zoomLevel: 0
    property real visibleDuration: maxVisibleSeconds * 1000
    readonly property real pixelsPerSecond: trackFlickable.width / Math.max(0.001, visibleDuration / 1000)
    readonly property int defalteShowTime: 30
    property string editMode: "select"
    property bool showZoomTrack: true
    property bool showCameraTrack: true
    property string checkedElementId: ""
    readonly property alias timelineEditor: timelineEditor

    signal trackItemClicked(string trackId, var delegateModelItem, bool canDelete)
    signal trackItemRemoved(string trackId, var index)

    radius: 8
    color: NaroTheme.backgroundHighColor

    TimelineEditor {
        id: timelineEditor
        totalDuration: root.totalDuration
        zoomTrackVisible: root.showZoomTrack
        cameraTrackVisible: root.showCameraTrack
        debug: typeof ZON_DEBUG !== "undefined" && ZON_DEBUG === true
        onLayoutChanged: root.previewTotalDuration = root.getLastVideoPreviewEndTime()
    }

    function timeToPixel(timeMs) { return timeMs / 1000 * pixelsPerSecond }
    function pixelToTime(pixel) { return pixel / pixelsPerSecond * 1000 }

    function formatTime(ms) {
        const s = Math.floor(ms / 1000)
        const m = Math.floor(s / 60)
        const pad = v => (v < 10 ? "0" : "") + v
        return m > 0 ? pad(m) + ":" + pad(s % 60) : "00:" + pad(s % 60)
    }

    function _calcVisibleDuration(level) {
        if (maxVisibleSeconds <= minVisibleSeconds)
            return 2000
        return maxVisibleSeconds * Math.pow(minVisibleSeconds / maxVisibleSeconds, level / 100) * 1000 + extraVisibleMs
    }

    function _contentWidthFor(pps) {
        return Math.max(trackFlickable.width, previewTotalDuration / 1000 * pps + 50)
    }

    // The play head keeps its place on screen as far as the scroll bounds allow.
    onZoomLevelChanged: {
        const x1 = timeToPixel(currentPosition)
        visibleDuration = _calcVisibleDuration(zoomLevel)
        const x2 = timeToPixel(currentPosition)
        const maxX = Math.max(0, _contentWidthFor(pixelsPerSecond) - trackFlickable.width)
        trackFlickable.contentX = Math.max(0, Math.min(trackFlickable.contentX - (x1 - x2), maxX))
    }
    onMaxVisibleSecondsChanged: visibleDuration = _calcVisibleDuration(zoomLevel)
    onPreviewTotalDurationChanged: {
        if (previewTotalDuration < currentPosition && typeof OrvaneEditor !== "undefined")
            OrvaneEditor.seekToFrameByMs(previewTotalDuration)
    }

    onCurrentPositionChanged: {
        if (currentPosition < 0) {
            console.warn("[TimelinePanel] onCurrentPositionChanged: currentPosition = " + currentPosition)
            return
        }
        const s = timeToPixel(currentPosition) - trackFlickable.contentX
        if (s > trackFlickable.width - 5) {
            trackFlickable.contentX = Math.max(0, Math.min(trackFlickable.contentX + trackFlickable.width,
                                                           trackFlickable.contentWidth - trackFlickable.width))
            return
        }
        if (s < 0)
            trackFlickable.contentX = timeToPixel(currentPosition)
    }

    function getLastVideoPreviewEndTime() {
        const n = timelineEditor.count("video")
        return n === 0 ? totalDuration : timelineEditor.previewEndAt("video", n - 1)
    }

    function initTimeline() {
        totalDuration = globalEditMetadata.duration
        timelineEditor.totalDuration = totalDuration
        videoTrack.trackModel = globalEditMetadata.videoClipListModel
        videoTrack.initTrack()
        zoomTrack.trackModel = globalEditMetadata.zoomEventListModel
        cameraTrack.trackModel = globalEditMetadata.cameraClipListModel
        previewTotalDuration = getLastVideoPreviewEndTime()
        if (previewTotalDuration > 30000 && maxVisibleSeconds > defalteShowTime) {
            const level = 100 * Math.log(defalteShowTime / maxVisibleSeconds) / Math.log(minVisibleSeconds / maxVisibleSeconds)
            zoomLevel = Math.max(0, Math.min(100, level))
        } else {
            zoomLevel = 0
        }
        visibleDuration = _calcVisibleDuration(zoomLevel)
    }

    function visibleTrackCount() { return 1 + (showZoomTrack ? 1 : 0) + (showCameraTrack ? 1 : 0) }

    function setVideoTrackItemSpeed(delegateModelItem, speedValue) {
        if (!delegateModelItem || !videoTrack.trackRepeater.itemAt(delegateModelItem.index)) {
            console.warn("[TimelinePanel] setVideoTrackItemSpeed: itemView not found for index",
                         delegateModelItem ? delegateModelItem.index : -1)
            return false
        }
        return timelineEditor.requestSpeed(delegateModelItem.index, speedValue)
    }

    function _trackById(trackId) {
        return trackId === "video" ? videoTrack : trackId === "zoom" ? zoomTrack : trackId === "camera" ? cameraTrack : null
    }
    function removeTrackItem(trackId, delegateModelItem) {
        const track = _trackById(trackId)
        return track && delegateModelItem ? track.removeItem(delegateModelItem.index) : false
    }
    function setTrackAllItemProperty(trackId, propertyName, propertyValue) {
        const track = _trackById(trackId)
        return track ? track.setAllItemProperty(propertyName, propertyValue) : false
    }

    function _seekToPreviewPosition() {
        if (previewPosition >= 0 && typeof OrvaneEditor !== "undefined")
            OrvaneEditor.seekToFrameByMs(previewPosition)
    }
    function _peek(timeMs) {
        if (typeof OrvaneEditor !== "undefined" && OrvaneEditor.pause)
            OrvaneEditor.peekFrameByMs(Math.max(0, timeMs))
    }

    TimeScaleTrack {
        id: timeScaleTrack
        objectName: "timeScaleTrack"
        timelinePanel: root
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        height: 45
        contentX: trackFlickable.contentX
    }

    MouseArea {
        id: clickArea
        objectName: "timelineClickArea"
        anchors.fill: parent
        onClicked: root._seekToPreviewPosition()
    }

    NaroFlickable {
        id: trackFlickable
        objectName: "trackFlickable"
        anchors.top: timeScaleTrack.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 8
        contentWidth: Math.max(width, root.timeToPixel(root.previewTotalDuration) + 50)
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: tracksColumn
            width: trackFlickable.contentWidth
            height: trackFlickable.height - 16
            spacing: 8

            readonly property real trackHeight: (height - spacing * (root.visibleTrackCount() - 1)) / root.visibleTrackCount()

            VideoTrack {
                id: videoTrack
                objectName: "videoTrack"
                timelinePanel: root
                width: parent.width
                height: tracksColumn.trackHeight
                onItemClicked: item => {
                    InfoEdit.clickTimeTrack()
                    root.checkedElementId = item.elementId
                    root.trackItemClicked("video", item, !videoTrack.isLastVideoItem)
                    root._seekToPreviewPosition()
                }
                onItemRemoved: index => root.trackItemRemoved("video", index)
            }
            ZoomTrack {
                id: zoomTrack
                objectName: "zoomTrack"
                timelinePanel: root
                visible: root.showZoomTrack
                defaultItemDuration: 2000
                width: parent.width
                height: tracksColumn.trackHeight
                onItemClicked: item => {
                    InfoEdit.clickZoomTrack()
                    root.checkedElementId = item.elementId
                    root.trackItemClicked("zoom", item, true)
                    root._seekToPreviewPosition()
                }
                onItemRemoved: index => root.trackItemRemoved("zoom", index)
                onOverlapDetected: details => root._showOverlap("[TimelinePanel] ZoomTrack overlap detected!", details)
            }
            CameraTrack {
                id: cameraTrack
                objectName: "cameraTrack"
                timelinePanel: root
                visible: root.showCameraTrack
                defaultItemDuration: 5000
                width: parent.width
                height: tracksColumn.trackHeight
                onItemClicked: item => {
                    InfoEdit.clickCameraTrack()
                    root.checkedElementId = item.elementId
                    root.trackItemClicked("camera", item, true)
                    root._seekToPreviewPosition()
                }
                onItemRemoved: index => root.trackItemRemoved("camera", index)
                onOverlapDetected: details => root._showOverlap("[TimelinePanel] CameraTrack overlap detected!", details)
            }
        }
    }

    PlayHead {
        id: playHead
        objectName: "playHead"
        property real dragStartPosition: 0
        y: 18
        height: root.height - 18
        x: root.timeToPixel(root.currentPosition) - trackFlickable.contentX + 5
        color: NaroTheme.aideColor
        draggable: true
        onDragStarted: dragStartPosition = root.currentPosition
        onDragPositionChanged: deltaX => {
            const p = Math.max(0, Math.min(root.previewTotalDuration, dragStartPosition + root.pixelToTime(deltaX)))
            dragStartPosition = p
            root.currentPosition = Math.floor(p)
            if (typeof OrvaneEditor !== "undefined")
                OrvaneEditor.seekToFrameByMs(Math.floor(p))
        }
    }

    PlayHead {
        id: previewCursor
        objectName: "previewCursor"
        y: 18
        height: root.height - 18
        color: "#424D5C"
        z: 99
        x: previewHoverHandler.point.position.x - 5
        visible: previewHoverHandler.hovered && (typeof OrvaneEditor === "undefined" || OrvaneEditor.pause)
                 && !playHead.isDragging
    }

    HoverHandler {
        id: previewHoverHandler
        onPointChanged: {
            if (!hovered)
                return
            root.previewPosition = Math.floor(root.pixelToTime(trackFlickable.contentX + point.position.x - 10))
            // A time left of the tracks is shown by the cursor but never asked of the preview.
            root._peek(root.previewPosition)
        }
        onHoveredChanged: {
            if (hovered)
                return
            root.previewPosition = -1
            Qt.callLater(() => root._peek(root.currentPosition))
        }
    }

    WheelHandler {
        id: zoomWheelHandler
        target: null
        acceptedModifiers: Qt.ControlModifier
        orientation: Qt.Vertical
        onWheel: event => {
            const old = root.zoomLevel
            let level = old
            if (event.angleDelta.y > 0)
                level = Math.min(100, old + 5)
            else if (event.angleDelta.y < 0)
                level = Math.max(0, old - 5)
            if (level === old)
                return
            root.zoomLevel = level
            UndoManager.pushPropertyChange(root, "zoomLevel", old, level)
        }
    }

    function _showOverlap(line, details) {
        console.error(line + "\n" + details)
        overlapWarningDialog.subMessageText = details
        overlapWarningDialog.open()
    }

    NaroMessageBoxPopup {
        id: overlapWarningDialog
        objectName: "overlapWarningDialog"
        parent: Overlay.overlay
        messageText: qsTr("Track Overlap Warning")
        subMessageText: ""
        acceptText: qsTr("OK")
        cancelButtonVisible: false
    }
}
