import QtQuick
import VelRecorderUtilsUI
import "../InfoEvent/InfoEdit.js" as InfoEdit

// One lane of the timeline: an item view per row of its model, an add button in free gaps, and
// the finished gestures of its items handed to the edit rules, which change the model and
// record the undo step (or refuse and change nothing).
Item {
    id: root

    required property var timelinePanel
    required property string trackId
    property var trackModel: null
    // The panel's edit rules (TimelineEditor).
    property var editor: timelinePanel ? timelinePanel.timelineEditor : null
    property color trackColor: "#4A7FE8"
    property color edgeColor: "#00B5BE"
    property string trackIcon: ""
    property bool canAddItems: true
    property bool canMove: true
    property bool isRippleMode: false
    property int defaultItemDuration: 3000
    readonly property int itemCount: repeater.count
    readonly property alias trackRepeater: repeater
    property int hoverPixelX: -1
    readonly property bool isLastVideoItem: trackId === "video" && (!trackModel || trackModel.count <= 1)
    // The text of an item from its row's roles.
    property var labelFunction: function(row) { return "" }

    signal itemAdded(int startTime, int duration, int insertIndex)
    signal itemRemoved(int index)
    signal itemClicked(var delegateModelItem)
    signal itemDataChanged(int index)
    signal lastItemPreviewEndTimeChanged()
    signal overlapDetected(string details)
    signal rippleCropChanged(int previewTime, int cropTime, bool isCropLeft)

    implicitHeight: 48
    clip: true

    onTrackModelChanged: if (editor) editor.setTrackModel(trackId, trackModel)

    Connections {
        target: root.editor
        function onItemRemoved(trackId, index) {
            if (trackId === root.trackId)
                root.itemRemoved(index)
        }
        function onRippleCropChanged(previewTime, cropTime, isCropLeft) {
            if (root.isRippleMode)
                root.rippleCropChanged(previewTime, cropTime, isCropLeft)
        }
        function onLayoutChanged() {
            if (root.isRippleMode)
                root.lastItemPreviewEndTimeChanged()
            if (typeof ZON_DEBUG !== "undefined" && ZON_DEBUG && !root.isRippleMode) {
                const details = root.checkAllOverlaps()
                if (details !== "")
                    root.overlapDetected(details)
            }
        }
    }

    function generateElementId() { return editor.generateElementId(trackId) }
    function getItemViewAt(index) { return index >= 0 && index < repeater.count ? repeater.itemAt(index) : null }
    function setDisplayTextAt(index, text) {
        const view = getItemViewAt(index)
        if (view)
            view.label = text
    }
    function proposal(index, newStart, newEnd, mode) { return editor.proposal(trackId, index, newStart, newEnd, mode) }
    function checkOverlap(excludeIndex, startTime, endTime) { return editor.checkOverlap(trackId, excludeIndex, startTime, endTime) }
    function checkAllOverlaps() { return editor.checkAllOverlaps(trackId) }

    function getGapAtPixel(pixelX) {
        if (!timelinePanel || pixelX < 0 || !trackModel)
            return { start: 0, end: 0, duration: 0 }
        const t = timelinePanel.pixelToTime(pixelX)
        const n = editor.count(trackId)
        const row = editor.rowAtTime(trackId, t)
        if (row < n && editor.previewStartAt(trackId, row) <= t)
            return { start: t, end: t, duration: 0 }
        const start = row > 0 ? editor.previewEndAt(trackId, row - 1) : 0
        const end = row < n ? editor.previewStartAt(trackId, row) : timelinePanel.totalDuration
        return { start: start, end: end, duration: end - start }
    }
    function isOverItem(pixelX) {
        const gap = getGapAtPixel(pixelX)
        return gap.duration === 0 && gap.start === gap.end && pixelX >= 0
    }

    function addItem(startTime, duration) {
        const start = Math.max(0, startTime)
        const end = Math.min(start + duration, timelinePanel.totalDuration)
        if (end <= start)
            return false
        return editor.requestAdd(trackId, Math.floor(start), end - Math.floor(start))
    }
    function cutItemAt(index, cutTime) { return editor.cutItemAt(trackId, index, cutTime) }
    function removeItem(index) {
        if (isLastVideoItem) {
            console.warn("[BaseTrack] Cannot delete the last video track item")
            return false
        }
        return editor.requestRemove(trackId, index)
    }
    function setAllItemProperty(propertyName, value) { return editor.requestAllProperty(trackId, propertyName, value) }
    // The edit rules carry the zoom and camera lanes along with every video edit; these stay
    // for callers that name them.
    function updateNextItemCropLeftAllTime(index) {}

    HoverHandler {
        id: hover
        onPointChanged: root.hoverPixelX = hovered ? Math.round(point.position.x) : -1
        onHoveredChanged: if (!hovered) root.hoverPixelX = -1
    }

    Item {
        id: content
        anchors.fill: parent
        clip: true

        Repeater {
            id: repeater
            model: root.trackModel
            delegate: BaseTrackItem {
                id: view
                required property var model
                required property int index
                timelinePanel: root.timelinePanel
                track: root
                startTime: model.startTime
                endTime: model.endTime
                speed: model.speed !== undefined && model.speed > 0 ? model.speed : 1.0
                isActive: model.isActive !== undefined ? model.isActive : true
                iconSource: root.trackIcon
                itemColor: root.trackColor
                edgeColor: root.edgeColor
                itemIndex: index
                canMove: root.canMove
                checked: root.timelinePanel && model.elementId === root.timelinePanel.checkedElementId
                label: root.labelFunction(model)
                modelPreviewStart: root.isRippleMode && root.editor
                    ? (root.editor.layoutRevision, root.editor.previewStartAt(root.trackId, index)) : startTime
                modelPreviewEnd: root.isRippleMode && root.editor
                    ? (root.editor.layoutRevision, root.editor.previewEndAt(root.trackId, index)) : endTime
                height: root.height

                onMoved: (newStart, newEnd) => {
                    if (root.editor.requestMove(root.trackId, index, newStart))
                        InfoEdit.resultTrack(root.trackId, "Move")
                }
                onResizedLeft: delta => {
                    InfoEdit.resultTrack(root.trackId, delta > 0 ? "Shorten" : "Extend")
                    root.editor.requestTrimLeft(root.trackId, index, delta)
                }
                onResizedRight: delta => {
                    InfoEdit.resultTrack(root.trackId, delta > 0 ? "Shorten" : "Extend")
                    root.editor.requestTrimRight(root.trackId, index, delta)
                }
                onCutRequested: cutTime => {
                    if (root.trackId === "video")
                        InfoEdit.clickCutTimeTrack()
                    // The item gives the cut as its model start plus the offset on the timeline.
                    root.editor.requestCut(root.trackId, index, previewStartTime + cutTime - startTime)
                }
                onDeleteRequested: root.removeItem(index)
                onClicked: root.itemClicked(model)
                Component.onCompleted: root.itemDataChanged(index)
            }
        }

        Rectangle {
            id: addButton
            objectName: "addButton"
            readonly property var gap: root.hoverPixelX >= 0 ? root.getGapAtPixel(root.hoverPixelX) : null
            visible: root.canAddItems && root.hoverPixelX >= 0 && gap !== null && gap.duration >= root.defaultItemDuration
            width: root.timelinePanel ? root.timelinePanel.timeToPixel(root.defaultItemDuration) : 0
            height: root.height
            x: gap ? Math.max(root.timelinePanel.timeToPixel(gap.start),
                              Math.min(root.timelinePanel.timeToPixel(gap.end) - width, root.hoverPixelX - width / 2)) : 0
            radius: 6
            color: root.trackColor
            opacity: 0.9
            NaroText {
                anchors.centerIn: parent
                visible: addButton.width >= 40
                text: "+"
                font.pixelSize: 24
                font.bold: true
                color: "white"
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    InfoEdit.clickAddTrack(root.trackId)
                    root.addItem(root.timelinePanel.pixelToTime(addButton.x), root.defaultItemDuration)
                }
            }
        }
    }
}
