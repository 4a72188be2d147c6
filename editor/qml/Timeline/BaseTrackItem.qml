import QtQuick
import VelRecorderUtilsUI

// One element on a track, placed by its timeline times. A gesture changes only the item's own
// times; on release it reports the result and the track asks the edit rules to apply it.
Item {
    id: root

    required property int startTime
    required property int endTime
    property real speed: 1.0
    property bool isActive: true
    required property var timelinePanel
    property var track: null
    property bool checked: false
    property color itemColor: "#4A7FE8"
    property color edgeColor: "#3B76FF"
    property string label: ""
    property string iconSource: ""
    property int itemIndex: 0
    property bool canMove: true
    property bool canResize: true
    property bool canCut: true
    readonly property bool isCuting: canCut && timelinePanel && timelinePanel.editMode === "cut"
    readonly property int minDuration: 200
    property var checkOverlapFunc: null
    property var getItemViewAtFunc: null
    property int edgeWidth: 12
    property bool isDragging: false
    property bool isResizingLeft: false
    property bool isResizingRight: false
    readonly property bool isHovered: bodyArea.containsMouse || leftArea.containsMouse || rightArea.containsMouse
    readonly property bool inGesture: isDragging || isResizingLeft || isResizingRight

    // The timeline range from the edit rules, replaced by the gesture's own while one runs.
    property int modelPreviewStart: startTime
    property int modelPreviewEnd: endTime
    property int gestureStart: 0
    property int gestureEnd: 0
    readonly property int previewStartTime: inGesture ? gestureStart : modelPreviewStart
    readonly property int previewEndTime: inGesture ? gestureEnd : modelPreviewEnd
    readonly property int cropLeftAllTime: startTime - modelPreviewStart

    // Only items at or near the view draw anything.
    readonly property bool inView: timelinePanel
        && x + width >= timelinePanel.flickableContentX - 500
        && x <= timelinePanel.flickableContentX + timelinePanel.flickableWidth + 500

    signal moved(int newStartTime, int newEndTime)
    signal resizedLeft(int delta)
    signal resizedRight(int delta)
    signal cutRequested(int cutTime)
    signal cropTimeChanged()
    signal deleteRequested()
    signal clicked()

    onPreviewStartTimeChanged: if (!inGesture) cropTimeChanged()
    onPreviewEndTimeChanged: if (!inGesture) cropTimeChanged()

    x: timelinePanel ? timelinePanel.timeToPixel(previewStartTime) : 0
    width: timelinePanel ? Math.max(0, timelinePanel.timeToPixel(previewEndTime) - timelinePanel.timeToPixel(previewStartTime) - 1) : 100
    z: inGesture ? 1 : 0
    clip: true
    opacity: isActive ? 1.0 : 0.5
    activeFocusOnTab: false
    Behavior on x { enabled: !root.inGesture; NumberAnimation { duration: 200; easing.type: Easing.Linear } }
    Behavior on width { enabled: !root.inGesture; NumberAnimation { duration: 200; easing.type: Easing.Linear } }

    Keys.onDeletePressed: root.deleteRequested()

    function _known(value) { return value !== undefined && value !== null }
    function _dt(dx) { return dx * 1000 / timelinePanel.pixelsPerSecond }
    function _trackX(mouseArea, mouse) { return mouseArea.mapToItem(root.parent, mouse.x, 0).x }
    function _proposal(newStart, newEnd, mode) {
        return track ? track.proposal(itemIndex, newStart, newEnd, mode) : { refused: true }
    }

    Loader {
        anchors.fill: parent
        active: root.inView
        sourceComponent: Item {
            // Very long items draw only the part near the view.
            readonly property bool limited: root.width > 2000
            readonly property real bodyX: limited ? Math.max(0, root.timelinePanel.flickableContentX - root.x - 500) : 0
            readonly property real bodyRight: limited ? Math.min(root.width, root.timelinePanel.flickableContentX
                                                                 + root.timelinePanel.flickableWidth - root.x + 500)
                                                      : root.width
            Rectangle {
                objectName: "trackItemBody"
                x: parent.bodyX
                width: Math.max(0, parent.bodyRight - parent.bodyX)
                height: root.height
                radius: 8
                color: root.itemColor
                border.width: root.checked || root.isHovered ? 1 : 0
                border.color: root.checked ? NaroTheme.contrastAltHighColor : NaroTheme.contrastAltColor
            }
            Row {
                id: content
                objectName: "trackItemContent"
                // A long item keeps its label at the left edge of the view.
                x: parent.limited ? Math.max(18, root.timelinePanel.flickableContentX - root.x + 18) : 18
                width: Math.max(0, Math.min(root.width, parent.bodyRight) - x - 18)
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                visible: root.width > 46
                Image {
                    visible: root.iconSource !== ""
                    source: root.iconSource
                    width: 20
                    height: 20
                    fillMode: Image.PreserveAspectFit
                    anchors.verticalCenter: parent.verticalCenter
                }
                NaroText {
                    objectName: "trackItemLabel"
                    visible: content.width > 20
                    width: content.width - (root.iconSource !== "" ? 26 : 0)
                    text: root.label
                    font.pixelSize: 12
                    font.bold: true
                    color: "white"
                    elide: Text.ElideRight
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }

    MouseArea {
        id: bodyArea
        objectName: "trackItemBodyArea"
        property real pressX: 0
        property int rememberedStart: 0
        property int rememberedEnd: 0
        property bool movedFlag: false
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        cursorShape: root.isCuting ? Qt.BlankCursor
                                   : (root.canMove ? (root.isDragging ? Qt.ClosedHandCursor : Qt.OpenHandCursor)
                                                   : Qt.ArrowCursor)
        onPressed: mouse => {
            if (root.isCuting)
                return
            pressX = root._trackX(bodyArea, mouse)
            rememberedStart = root.previewStartTime
            rememberedEnd = root.previewEndTime
            if (!root.canMove)
                return
            movedFlag = false
            root.gestureStart = rememberedStart
            root.gestureEnd = rememberedEnd
            root.isDragging = true
        }
        onPositionChanged: mouse => {
            if (!root.isDragging || !pressed)
                return
            const dx = root._trackX(bodyArea, mouse) - pressX
            const duration = rememberedEnd - rememberedStart
            let newStart = Math.max(0, rememberedStart + root._dt(dx))
            let newEnd = newStart + duration
            const p = root._proposal(newStart, newEnd, "move")
            if (p.refused) {
                if (dx > 0) {
                    if (!root._known(p.limitEnd))
                        return
                    newEnd = p.limitEnd
                    newStart = newEnd - duration
                } else {
                    if (!root._known(p.limitStart))
                        return
                    newStart = p.limitStart
                    newEnd = newStart + duration
                }
            }
            root.gestureStart = Math.floor(newStart)
            root.gestureEnd = Math.floor(newStart) + duration
            movedFlag = true
        }
        onReleased: mouse => {
            if (root.isCuting) {
                const cutTime = root.timelinePanel.pixelToTime(root.x + mouse.x) + root.cropLeftAllTime
                const modelCut = root.startTime + (cutTime - root.startTime) * root.speed
                if (root.startTime + root.minDuration < modelCut && modelCut < root.endTime - root.minDuration)
                    root.cutRequested(Math.floor(cutTime))
                return
            }
            const start = root.gestureStart
            const end = root.gestureEnd
            const dragged = root.isDragging && movedFlag
            root.isDragging = false
            if (dragged && start !== rememberedStart) {
                root.moved(start, end)
                return
            }
            if (!dragged || start === rememberedStart) {
                root.forceActiveFocus()
                root.clicked()
            }
        }
        onCanceled: root.isDragging = false
    }

    component EdgeHandle: MouseArea {
        id: handle
        required property bool leftEdge
        property real pressX: 0
        property int remembered: 0
        width: root.edgeWidth
        height: root.height
        visible: root.canResize && !root.isCuting && root.width > root.edgeWidth
        hoverEnabled: true
        preventStealing: true
        cursorShape: Qt.SizeHorCursor
        readonly property bool inUse: leftEdge ? root.isResizingLeft : root.isResizingRight

        NaroRoundRectangle {
            anchors.fill: parent
            visible: handle.containsMouse || handle.inUse
            color: root.edgeColor
            borderWidth: 0
            cornersRadius: handle.leftEdge ? [8, 0, 0, 8] : [0, 8, 8, 0]
            Rectangle {
                anchors.centerIn: parent
                width: 4
                height: 12
                radius: 2
                color: NaroTheme.contrastAltColor
            }
        }

        onPressed: mouse => {
            pressX = root._trackX(handle, mouse)
            root.gestureStart = root.previewStartTime
            root.gestureEnd = root.previewEndTime
            remembered = leftEdge ? root.previewStartTime : root.previewEndTime
            if (leftEdge)
                root.isResizingLeft = true
            else
                root.isResizingRight = true
        }
        onPositionChanged: mouse => {
            if (!pressed || !inUse)
                return
            const dt = root._dt(root._trackX(handle, mouse) - pressX)
            if (leftEdge) {
                let newStart = remembered + dt
                if (root.gestureEnd - newStart < root.minDuration)
                    return
                const p = root._proposal(newStart, root.gestureEnd, "resizeLeft")
                if (p.refused) {
                    if (!root._known(p.limitStart))
                        return
                    newStart = p.limitStart
                }
                root.gestureStart = Math.ceil(newStart)
            } else {
                let newEnd = remembered + dt
                if (newEnd - root.gestureStart < root.minDuration)
                    return
                const p = root._proposal(root.gestureStart, newEnd, "resizeRight")
                if (p.refused) {
                    if (!root._known(p.limitEnd))
                        return
                    newEnd = p.limitEnd
                }
                root.gestureEnd = Math.floor(newEnd)
            }
        }
        onReleased: finish()
        onCanceled: finish()
        function finish() {
            if (!inUse)
                return
            const start = root.gestureStart
            const end = root.gestureEnd
            root.isResizingLeft = false
            root.isResizingRight = false
            if (leftEdge && start !== remembered)
                root.resizedLeft(start - remembered)
            else if (!leftEdge && end !== remembered)
                root.resizedRight(remembered - end)
        }
    }

    EdgeHandle { id: leftArea; objectName: "leftHandle"; leftEdge: true; x: 0 }
    EdgeHandle { id: rightArea; objectName: "rightHandle"; leftEdge: false; x: root.width - width }

    NaroFontText {
        id: cutCursor
        objectName: "cutCursor"
        visible: root.isCuting && bodyArea.containsMouse
        text: "\ue630"
        width: 32
        height: 32
        font.pixelSize: 32
        x: bodyArea.mouseX - width / 2 + 1
        y: bodyArea.mouseY - height / 2 + 1
        z: 2
    }
}
