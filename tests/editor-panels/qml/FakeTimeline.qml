import QtQuick

// The timeline's QML surface as the right panel uses it, over the project's real clip models:
// element clicks and removals, the clip speed call and the apply-to-all call, each pushing its
// undo macro as the timeline does, and element settings recorded by id applied on undo and redo.
Item {
    id: timeline

    property var editMetadata: null
    property var calls: []

    signal trackItemClicked(string trackId, var delegateModelItem, bool canDelete)
    signal trackItemRemoved(string trackId, int index)

    function repeaterOf(trackId) {
        return trackId === "video" ? videoItems : trackId === "zoom" ? zoomItems
             : trackId === "camera" ? cameraItems : null
    }
    // The delegate model object of an element, as a track item hands it over with a click.
    function element(trackId, index) {
        const repeater = repeaterOf(trackId)
        const item = repeater ? repeater.itemAt(index) : null
        return item ? item.element : null
    }
    function click(trackId, index) {
        const repeater = repeaterOf(trackId)
        trackItemClicked(trackId, element(trackId, index), !(trackId === "video" && repeater.count === 1))
    }

    function setVideoTrackItemSpeed(item, speed) {
        calls.push("setVideoTrackItemSpeed " + speed)
        if (!item || item.speed === speed)
            return
        UndoManager.beginMacro("setVideoTrackItemSpeed")
        const old = item.speed
        item.speed = speed
        UndoManager.pushPropertyChange(item, "speed", old, speed)
        UndoManager.endMacro()
    }

    function setTrackAllItemProperty(trackId, name, value) {
        calls.push("setTrackAllItemProperty " + trackId + " " + name + " " + value)
        const repeater = repeaterOf(trackId)
        UndoManager.beginMacro("setTrackAllItemProperty")
        for (let i = 0; i < repeater.count; ++i) {
            const item = repeater.itemAt(i).element
            if (item[name] === value)
                continue
            const old = item[name]
            item[name] = value
            UndoManager.pushPropertyChange(item, name, old, value)
        }
        UndoManager.endMacro()
    }

    function removeTrackItem(trackId, item) {
        calls.push("removeTrackItem " + trackId)
        if (!item)
            return
        const index = item.index
        const id = item.elementId
        if (trackId === "video")
            editMetadata.videoClipListModel.removeClip(id)
        else if (trackId === "zoom")
            editMetadata.zoomEventListModel.removeZoomEvent(id)
        else
            editMetadata.cameraClipListModel.removeClip(id)
        trackItemRemoved(trackId, index)
    }

    Connections {
        target: UndoManager
        function onRequestSetElementProperty(trackId, elementId, name, value) {
            const repeater = timeline.repeaterOf(trackId)
            for (let i = 0; repeater && i < repeater.count; ++i) {
                const element = repeater.itemAt(i).element
                if (element.elementId === elementId) {
                    element[name] = value
                    return
                }
            }
            UndoManager.refuseRequest("no element " + elementId)
        }
    }

    Repeater {
        id: videoItems
        model: timeline.editMetadata ? timeline.editMetadata.videoClipListModel : null
        delegate: Item { property var element: model }
    }
    Repeater {
        id: zoomItems
        model: timeline.editMetadata ? timeline.editMetadata.zoomEventListModel : null
        delegate: Item { property var element: model }
    }
    Repeater {
        id: cameraItems
        model: timeline.editMetadata ? timeline.editMetadata.cameraClipListModel : null
        delegate: Item { property var element: model }
    }
}
