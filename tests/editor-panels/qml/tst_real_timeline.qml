import QtQuick
import QtTest
import VelRecorderUtilsUI 1.0
import OrvaneEditor 1.0
import velrecorder_core 1.0

// The right panel with the editor's own timeline below the preview: elements opened by clicks
// on the timeline, clip speed and apply-to-all through the timeline's edit rules, and deleting
// an element with a click on the editor's delete button. Every case leaves the project as it
// found it (all of its steps undone).
Item {
    id: root
    width: 1240
    height: 900

    PanelHarness {
        id: harness
        anchors.fill: parent
        realTimeline: true
    }

    TestCase {
        name: "RealTimeline"
        when: windowShown

        readonly property var meta: harness.globalEditMetadata
        readonly property var panel: harness.panel
        readonly property var timeline: harness.timelinePanel

        function find(name) {
            const found = findChild(harness, name)
            verify(found, "no item named " + name)
            return found
        }

        function trackItem(trackId, index) {
            const item = find(trackId + "Track").trackRepeater.itemAt(index)
            verify(item, trackId + " item " + index)
            return item
        }

        // Where the elements of a lane are on the timeline, [start, end] in milliseconds.
        function spans(trackId) {
            const editor = timeline.timelineEditor
            const result = []
            for (let i = 0; i < editor.count(trackId); ++i)
                result.push([editor.previewStartAt(trackId, i), editor.previewEndAt(trackId, i)])
            return JSON.stringify(result)
        }

        function speeds() {
            const repeater = find("videoTrack").trackRepeater
            const result = []
            for (let i = 0; i < repeater.count; ++i)
                result.push(repeater.itemAt(i).speed)
            return JSON.stringify(result)
        }

        // A click in the middle of an element, away from its edge handles, as a user opens it.
        function openElement(trackId, index) {
            const item = trackItem(trackId, index)
            // Items glide to a new place after an edit or its undo; a click lands where they stop.
            tryVerify(function() {
                return item.width > 40 && Math.abs(item.x - timeline.timeToPixel(item.previewStartTime)) < 0.5
                        && Math.abs(item.x + item.width + 1 - timeline.timeToPixel(item.previewEndTime)) < 0.5
            }, 5000, "the element stands still")
            panel.trackModelItem = null
            mouseClick(item, item.width / 2, item.height / 2)
            tryVerify(function() { return panel.trackModelItem !== null }, 5000, "the click opened the element")
            compare(panel.trackId, trackId)
            waitForRendering(panel)
            return panel.trackModelItem
        }

        function inEditor(name) {
            for (const loaderName of ["sliceEditerLoader", "zoomEditerLoader", "cameraEditerLoader"]) {
                const loader = find(loaderName)
                if (loader.active && loader.item) {
                    const found = findChild(loader.item, name)
                    verify(found, "no item named " + name + " in " + loaderName)
                    return found
                }
            }
            fail("no element editor is shown")
        }

        function clickItem(item) {
            tryVerify(function() { return item.visible && item.width > 0 }, 5000, item.objectName)
            mouseClick(item, item.width / 2, item.height / 2)
        }

        // The editor's delete button, once the page's layout pass has put it at the foot of the
        // visible column (before it, the button lies below the window).
        function deleteButton() {
            const button = inEditor("deleteElementButton")
            const view = find("settingContentView")
            tryVerify(function() {
                const bottom = button.mapToItem(view, 0, button.height).y
                return bottom <= view.height && bottom > view.height - 60
            }, 5000, "the delete button at the foot of the visible column")
            return button
        }

        function dragSlider(slider, dx) {
            const x = slider.handle.x + slider.handle.width / 2, y = slider.height / 2
            mousePress(slider, x, y)
            for (let step = 1; step <= 5; ++step)
                mouseMove(slider, x + dx * step / 5, y)
            mouseRelease(slider, x + dx, y)
        }

        function undoAll(from) {
            while (UndoManager.index > from)
                verify(UndoManager.undo())
        }

        property var before: ({})

        function init() {
            UndoManager.clear()
            before = { video: spans("video"), zoom: spans("zoom"), speeds: speeds() }
        }

        // Whatever a case did, undone: the next one starts from the generated project.
        function cleanup() {
            undoAll(0)
            compare(spans("video"), before.video)
            compare(spans("zoom"), before.zoom)
            compare(speeds(), before.speeds)
            if (panel.trackId !== "")
                panel.closeElementEditor()
        }

        function initTestCase() {
            verify(projectOpenSuccess, "the generated project opened")
            verify(timeline && timeline.objectName === "timelinePanel")
            tryCompare(find("videoTrack").trackRepeater, "count", 2)
            tryCompare(find("zoomTrack").trackRepeater, "count", 2)
        }

        // The slider's release changes the clip through the timeline: one step, the next clip
        // and the zoom events move with it, and undo and redo give back each side exactly.
        function test_a_clipSpeedThroughTheTimeline() {
            const clip = openElement("video", 0)
            compare(panel.typeTabSelIndex, 6)
            compare(clip.speed, 1)
            const slider = inEditor("speedSlider")
            dragSlider(slider, slider.width / 8)
            compare(UndoManager.index, 1)
            compare(UndoManager.undoText, "Set Track Item Speed")
            verify(clip.speed > 1.5, clip.speed)
            fuzzyCompare(clip.speed, slider.value, 1e-9)
            const after = { video: spans("video"), zoom: spans("zoom") }
            verify(after.video !== before.video, after.video)
            verify(after.zoom !== before.zoom, after.zoom)
            // The second clip starts where the shortened first one ends.
            const editor = timeline.timelineEditor
            compare(editor.previewStartAt("video", 1), editor.previewEndAt("video", 0))
            fuzzyCompare(editor.previewEndAt("video", 0), 2000 / clip.speed, 1)

            verify(UndoManager.undo())
            compare(clip.speed, 1)
            compare(spans("video"), before.video)
            compare(spans("zoom"), before.zoom)
            verify(UndoManager.redo())
            compare(spans("video"), after.video)
            compare(spans("zoom"), after.zoom)
            compare(slider.value, clip.speed)
        }

        // Reset at 1.0 is no step; reset after a change is one.
        function test_b_speedReset() {
            const clip = openElement("video", 1)
            clickItem(inEditor("speedResetButton"))
            compare(UndoManager.index, 0)
            const slider = inEditor("speedSlider")
            dragSlider(slider, slider.width / 8)
            compare(UndoManager.index, 1)
            clickItem(inEditor("speedResetButton"))
            compare(UndoManager.index, 2)
            compare(clip.speed, 1)
            compare(spans("video"), before.video)
        }

        // Apply to all gives every clip the shown clip's speed in one step, the zoom lane along.
        function test_c_applySpeedToAll() {
            const clip = openElement("video", 0)
            const slider = inEditor("speedSlider")
            dragSlider(slider, slider.width / 8)
            const speed = clip.speed
            const zoomsBefore = spans("zoom")
            clickItem(inEditor("applyAllButton"))
            compare(UndoManager.index, 2)
            compare(speeds(), JSON.stringify([speed, speed]))
            verify(spans("zoom") !== zoomsBefore)
            fuzzyCompare(timeline.timelineEditor.previewEndAt("video", 1), 4000 / speed, 2)
            verify(UndoManager.undo())
            compare(speeds(), JSON.stringify([speed, 1]))
            compare(spans("zoom"), zoomsBefore)
        }

        // The delete button takes a real click; the element goes through the timeline, the
        // editor closes back to the page it came from, and undo brings the element back.
        function test_d_deleteByClick() {
            panel.typeTabSelIndex = 1
            openElement("zoom", 1)
            compare(panel.typeTabSelIndex, 7)
            const button = deleteButton()
            verify(button.enabled)
            clickItem(button)
            compare(find("zoomTrack").trackRepeater.count, 1)
            compare(panel.typeTabSelIndex, 1)
            compare(panel.trackModelItem, null)
            compare(UndoManager.index, 1)
            verify(UndoManager.undo())
            compare(spans("zoom"), before.zoom)
            panel.typeTabSelIndex = 0
        }

        // An element's setting changed in its editor survives the element being deleted and
        // brought back: undo then still restores the setting.
        function test_e_elementSettingUndoAfterDeleteAndRestore() {
            const zoom = openElement("zoom", 0)
            compare(zoom.zooms, 3.5)
            clickItem(inEditor("zoomResetButton"))
            compare(zoom.zooms, 2)
            clickItem(deleteButton())
            compare(find("zoomTrack").trackRepeater.count, 1)
            verify(UndoManager.undo())
            compare(find("zoomTrack").trackRepeater.count, 2)
            verify(UndoManager.undo())
            tryVerify(function() { return trackItem("zoom", 0).track !== null })
            const restored = openElement("zoom", 0)
            compare(restored.zooms, 3.5)
            verify(UndoManager.redo())
            compare(restored.zooms, 2)
        }
    }
}
