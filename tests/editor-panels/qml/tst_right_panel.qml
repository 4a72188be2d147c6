import QtQuick
import QtTest
import VelRecorderUtilsUI 1.0
import OrvaneEditor 1.0
import velrecorder_core 1.0

Item {
    id: root
    width: 1240
    height: 820

    PanelHarness {
        id: harness
        anchors.fill: parent
    }

    SignalSpy {
        id: frames
        target: OrvaneEditor
        signalName: "updateFrame"
    }

    TestCase {
        id: test
        name: "RightPanel"
        when: windowShown

        readonly property var meta: harness.globalEditMetadata
        readonly property var panel: harness.panel

        function find(name) {
            const found = findChild(harness, name)
            verify(found, "no item named " + name)
            return found
        }

        function showPage(page) {
            panel.typeTabSelIndex = page
            waitForRendering(panel)
        }

        function clickItem(item) {
            verify(item.visible, "not visible: " + item.objectName)
            mouseClick(item, item.width / 2, item.height / 2)
        }

        function handleCentre(slider) {
            return Qt.point(slider.handle.x + slider.handle.width / 2, slider.height / 2)
        }

        // Presses the handle, moves it `dx` pixels in steps and releases it there.
        function dragSlider(slider, dx, whileDragging) {
            const start = handleCentre(slider)
            mousePress(slider, start.x, start.y)
            for (let step = 1; step <= 5; ++step)
                mouseMove(slider, start.x + dx * step / 5, start.y)
            if (whileDragging)
                whileDragging()
            mouseRelease(slider, start.x + dx, start.y)
        }

        function sameRecord(a, b) {
            return JSON.stringify(a) === JSON.stringify(b)
        }

        function openElement(trackId, index) {
            harness.timeline.click(trackId, index)
            waitForRendering(panel)
            return harness.timeline.element(trackId, index)
        }

        // Each case counts its own steps from an empty history.
        function init() {
            UndoManager.clear()
        }

        // A failed case must not leave the modal dialog over the next one.
        function cleanup() {
            const dialog = findChild(harness, "customCameraDialog")
            if (dialog && dialog.opened) {
                dialog.close()
                tryCompare(dialog, "opened", false)
            }
        }

        // An item of whichever element editor is on show.
        function inShownEditor(name) {
            for (const loaderName of ["sliceEditerLoader", "zoomEditerLoader", "cameraEditerLoader"]) {
                const loader = find(loaderName)
                if (loader.active && loader.item)
                    return inEditor(loaderName, name)
            }
            fail("no element editor is shown")
        }

        // An item of the element editor on show.
        function inEditor(loaderName, name) {
            const loader = find(loaderName)
            verify(loader.item, loaderName + " is active")
            const found = findChild(loader.item, name)
            verify(found, "no item named " + name + " in " + loaderName)
            return found
        }

        function initTestCase() {
            verify(projectOpenSuccess, "the generated project opened")
            verify(panel)
            tryCompare(panel, "typeTabSelIndex", 0)
            verify(probe.addCameraClip(0, 4000))
        }

        // Panel rules: editors open on element clicks and close back to the remembered tab page.
        function test_a_pageRules() {
            // The first click remembers the page the panel started on.
            compare(panel.typeTabSelIndex, 0)
            openElement("video", 0)
            compare(panel.typeTabSelIndex, 6)
            compare(panel.typeTabSelIndexOld, 0)
            compare(panel.trackId, "video")
            compare(panel.trackCanDelete, true)

            clickItem(find("settingTab1"))
            compare(panel.typeTabSelIndex, 1)
            compare(panel.typeTabSelIndexOld, 0, "a tab click while an editor shows leaves the remembered page")

            openElement("video", 1)
            openElement("zoom", 1)
            compare(panel.typeTabSelIndex, 7)
            compare(panel.typeTabSelIndexOld, 1)
            panel.setTrackSettingPage("subtitle", null, true)
            compare(panel.typeTabSelIndex, 7, "an unknown track changes nothing")

            panel.trackItemRemoved("video", 1)
            compare(panel.typeTabSelIndex, 7, "another track's removal")
            panel.trackItemRemoved("zoom", 0)
            compare(panel.typeTabSelIndex, 7, "another index of the same track")
            panel.trackItemRemoved("zoom", 1)
            compare(panel.typeTabSelIndex, 1)
            compare(panel.trackId, "")
            compare(panel.trackModelItem, null)

            openElement("camera", 0)
            compare(panel.typeTabSelIndex, 8)
            clickItem(inShownEditor("backLink"))
            compare(panel.typeTabSelIndex, 1)

            // Tabs are enabled by what the project has; a disabled one takes no clicks.
            const captions = find("settingTab3")
            const generator = OrvaneEditor.subtitleGenerator()
            compare(captions.enabled, generator !== null && generator.subtitleFeatureAvailable)
            if (!captions.enabled) {
                mouseClick(captions, 20, 20)
                compare(panel.typeTabSelIndex, 1)
            }
            compare(find("settingTab2").enabled, meta.cameraValid)
            compare(find("settingTab4").enabled, meta.audioValid)
            showPage(0)
        }

        function test_b_sliderPattern_data() {
            return [
                { tag: "padding", page: 0, slider: "paddingSlider", key: "padding" },
                { tag: "corners", page: 0, slider: "roundCornerSlider", key: "roundCorner" },
                { tag: "cursor size", page: 1, slider: "cursorSizeSlider", key: "cursorSize" },
                { tag: "camera size", page: 2, slider: "cameraSizeSlider", key: "cameraSize" },
                { tag: "camera corners", page: 2, slider: "cameraRoundCornerSlider", key: "cameraRoundCorner" },
                { tag: "zoom level", page: -1, slider: "zoomLevelSlider", key: "zooms" }
            ]
        }

        // A drag is one undo step from the value at press to the value at release, and the
        // setting follows the drag; a press and release without a move is none.
        function test_b_sliderPattern(data) {
            let target = meta
            if (data.page >= 0) {
                showPage(data.page)
            } else {
                target = openElement("zoom", 1)
                verify(target.isActive)
            }
            const slider = find(data.slider)
            const before = UndoManager.index
            const start = target[data.key]
            let during = start
            dragSlider(slider, slider.width / 4, function() { during = target[data.key] })
            verify(during !== start, "the setting follows the drag")
            const end = target[data.key]
            verify(end !== start)
            compare(UndoManager.index, before + 1)
            verify(UndoManager.undo())
            compare(target[data.key], start)
            verify(UndoManager.redo())
            compare(target[data.key], end)

            const centre = handleCentre(slider)
            mousePress(slider, centre.x, centre.y)
            mouseRelease(slider, centre.x, centre.y)
            compare(UndoManager.index, before + 1, "a press without a move")
            compare(target[data.key], end)
            showPage(0)
        }

        function selectSubTab(index) {
            clickItem(find("backgroundSubTab" + index))
            tryCompare(find("backgroundSubTab" + index), "height", 32)
        }

        function clickGridCell(gridName, index) {
            const grid = find(gridName)
            const cell = grid.itemAtIndex(index)
            verify(cell, gridName + " cell " + index)
            mouseClick(cell, 16, 16)
        }

        function areaPage() {
            return find("areaSettingPanel")
        }

        // Every background choice is one step, and undo and redo end on exactly the record
        // each step left, the own picture chosen again included.
        function test_c_backgroundUndoRedoExact() {
            showPage(0)
            const page = areaPage()
            const picture = probe.writePicture("own.png", "#22AA44")
            const records = [probe.backgroundRecord()]
            const kinds = [meta.backgroundType]
            const remember = function() {
                records.push(probe.backgroundRecord())
                kinds.push(meta.backgroundType)
            }
            const steps = UndoManager.index

            selectSubTab(0)
            clickGridCell("gridViewBg", 3)
            compare(meta.backgroundType, EditMetadata.Wallpaper)
            compare(probe.backgroundRecord().type, 1)
            remember()

            selectSubTab(1)
            clickGridCell("gridViewColor", 6)
            tryVerify(function() { return probe.backgroundRecord().backgroundColor === "#FF6B52" })
            compare(probe.backgroundRecord().type, 2)
            remember()

            const dialog = find("customColorDialog")
            dialog.selectedColor = "#123456"
            dialog.accepted()
            tryVerify(function() { return probe.backgroundRecord().backgroundColor === "#123456" })
            compare(probe.backgroundRecord().colorType, 1)
            compare(page.gridViewColor.selItemIndex, 0)
            remember()

            verify(page.useLocalImage(picture))
            compare(meta.backgroundType, EditMetadata.Image)
            const copy = probe.backgroundRecord().backgroundImagePath
            verify(copy.indexOf(assetFolder) === 0, copy)
            compare(probe.fileMd5(copy), probe.fileMd5(picture))
            remember()

            selectSubTab(0)
            clickGridCell("gridViewBg", 5)
            compare(probe.backgroundRecord().type, 1)
            remember()

            // The same picture again brings it back.
            verify(page.useLocalImage(picture))
            compare(probe.backgroundRecord().type, 3)
            compare(probe.backgroundRecord().backgroundImagePath, copy)
            remember()

            // The project's own copy chosen as the picture: kept as it is.
            const md5 = probe.fileMd5(copy)
            verify(page.useLocalImage(copy))
            compare(probe.fileMd5(copy), md5)
            compare(probe.backgroundRecord().backgroundImagePath, copy)
            remember()

            compare(UndoManager.index, steps + records.length - 1)
            for (let i = records.length - 2; i >= 0; --i) {
                verify(UndoManager.undo())
                tryVerify(function() { return sameRecord(probe.backgroundRecord(), records[i]) }, 2000,
                          "undo to step " + i + ": " + JSON.stringify(probe.backgroundRecord())
                          + " wanted " + JSON.stringify(records[i]))
                compare(meta.backgroundType, kinds[i])
            }
            for (let i = 1; i < records.length; ++i) {
                verify(UndoManager.redo())
                tryVerify(function() { return sameRecord(probe.backgroundRecord(), records[i]) }, 2000,
                          "redo to step " + i + ": " + JSON.stringify(probe.backgroundRecord())
                          + " wanted " + JSON.stringify(records[i]))
                compare(meta.backgroundType, kinds[i])
            }
            // Reopening the page shows the kind in use; with a picture no wallpaper is marked.
            showPage(1)
            showPage(0)
            compare(page.bgTabSelIndex, EditMetadata.Image)
        }

        // The size limit takes exactly 10 MB; one byte more shows the tip, which goes after
        // three seconds. A drop of a folder or a non-picture is ignored as a whole.
        function test_d_imageSizeAndDrop() {
            showPage(0)
            const page = areaPage()
            selectSubTab(2)
            const exact = probe.writePicture("exact.png", "#3050F0", 10485760)
            const over = probe.writePicture("over.png", "#F03050", 10485761)
            verify(page.useLocalImage(exact))
            compare(probe.fileMd5(probe.backgroundRecord().backgroundImagePath), probe.fileMd5(exact))
            compare(page.isShowFileInvalidTips, false)

            const before = probe.backgroundRecord()
            const steps = UndoManager.index
            verify(!page.useLocalImage(over))
            compare(page.isShowFileInvalidTips, true)
            verify(find("fileSizeTip").visible)
            verify(sameRecord(probe.backgroundRecord(), before))
            compare(UndoManager.index, steps)
            tryCompare(page, "isShowFileInvalidTips", false, 6000)

            const capitals = probe.writePicture("CAPITALS.PNG", "#A0A0F0")
            const folder = probe.makeFolder("pictures.png")
            const text = probe.writePicture("notes.txt", "#000000")
            compare(page.droppedImagePaths([probe.fileUrl(capitals), probe.fileUrl(folder)]).length, 0)
            compare(page.droppedImagePaths([probe.fileUrl(text)]).length, 0)
            compare(page.droppedImagePaths([]).length, 0)
            page.dropImages([probe.fileUrl(capitals), probe.fileUrl(folder)])
            compare(UndoManager.index, steps)
            page.dropImages([probe.fileUrl(capitals)])
            compare(UndoManager.index, steps + 1)
            compare(probe.fileMd5(probe.backgroundRecord().backgroundImagePath), probe.fileMd5(capitals))
        }

        // Cursor set and animation styles: one step per choice; choosing the selected option
        // again is none, the selected cursor cell again one with equal values.
        function test_e_cursorAndAnimations() {
            showPage(1)
            const grid = find("cursorGrid")
            const cursors = meta.cursorListModel
            let steps = UndoManager.index
            clickGridCell("cursorGrid", 2)
            compare(grid.selItemIndex, 2)
            verify(cursors.data(cursors.index(2, 0), CursorListModel.IsSelect))
            compare(UndoManager.index, ++steps)
            clickGridCell("cursorGrid", 2)
            compare(UndoManager.index, ++steps)
            verify(cursors.data(cursors.index(2, 0), CursorListModel.IsSelect))
            verify(UndoManager.undo())
            verify(UndoManager.undo())
            verify(grid.selItemIndex !== 2)
            verify(!cursors.data(cursors.index(2, 0), CursorListModel.IsSelect))
            verify(UndoManager.redo())
            verify(cursors.data(cursors.index(2, 0), CursorListModel.IsSelect))
            steps = UndoManager.index

            clickItem(find("showCursorSwitch").switchItem)
            compare(meta.showCursor, false)
            verify(!grid.visible)
            compare(UndoManager.index, ++steps)
            clickItem(find("showCursorSwitch").switchItem)
            compare(meta.showCursor, true)
            compare(UndoManager.index, ++steps)

            showPage(5)
            const fast = find("cursorAnimationRow_Fast")
            clickItem(fast)
            compare(meta.cursorAnimationStyle, 3)
            compare(UndoManager.index, ++steps)
            clickItem(fast)
            compare(UndoManager.index, steps, "the selected option again")
            const screenStyle = meta.screenAnimationStyle
            const other = screenStyle === 0 ? "screenAnimationRow_Smooth" : "screenAnimationRow_Focused"
            const same = screenStyle === 0 ? "screenAnimationRow_Focused" : "screenAnimationRow_Smooth"
            clickItem(find(same))
            compare(UndoManager.index, steps, "the selected screen style again")
            clickItem(find(other))
            compare(meta.screenAnimationStyle, 1 - screenStyle)
            compare(UndoManager.index, ++steps)
            verify(UndoManager.undo())
            compare(meta.screenAnimationStyle, screenStyle)

            // Hovering an option with a preview opens it; "Original" has none.
            const preview = find("cursorAnimationPreview")
            mouseMove(fast, 10, 10)
            compare(preview.source, "qrc:/images/effect/cursor-fast.gif")
            verify(preview.wanted)
            mouseMove(find("cursorAnimationRow_Original"), 10, 10)
            compare(preview.wanted, false)
            tryCompare(preview, "height", 0)
            mouseMove(root, 5, 5)
            showPage(0)
        }

        function layoutCase_data() {
            return [
                { tag: "16:9", w: 1920, h: 1080, lw: 768, lh: 432 },
                { tag: "9:16", w: 1080, h: 1920, lw: 243, lh: 432 },
                { tag: "4:3", w: 1440, h: 1080, lw: 576, lh: 432 }
            ]
        }
        function test_f_customLayoutArea_data() { return layoutCase_data() }
        function test_f_customLayoutArea(data) {
            const size = find("customCameraDialog").layoutSizeFor(data.w, data.h)
            compare(size.width, data.lw)
            compare(size.height, data.lh)
        }

        // Presets, mirroring and the custom layout on the project-wide page.
        function test_g_cameraPage() {
            showPage(2)
            if (!meta.showCamera) {
                clickItem(find("showCameraSwitch").switchItem)
                verify(meta.showCamera)
            }
            let steps = UndoManager.index
            clickItem(find("positionCell0"))
            compare(meta.cameraPosType, 0)
            compare(UndoManager.index, ++steps)
            const mirror = meta.cameraMirror
            clickItem(find("cameraMirrorSwitch").switchItem)
            compare(meta.cameraMirror, !mirror)
            compare(UndoManager.index, ++steps)

            // Apply without a move: one step, custom placement where the square started.
            const dialog = find("customCameraDialog")
            const paused = harness.pausedForDialog
            clickItem(find("customLayoutButton"))
            tryCompare(dialog, "opened", true)
            compare(harness.pausedForDialog, paused + 1)
            compare(dialog.layoutWidth, 768)
            compare(dialog.layoutHeight, 432)
            const square = dialog.cameraSquare
            const rect = OrvaneEditor.getCurrentPreviewCameraOutputRectNorm()
            // The camera clip at the play head, in fractions of the 640 x 360 canvas: a square
            // in the canvas's bottom right quarter.
            verify(rect.height > 0.1 && rect.y + rect.height <= 1.01, JSON.stringify(rect))
            fuzzyCompare(rect.width * 640, rect.height * 360, 1.5)
            verify(rect.x > 0.5 && rect.y > 0.5, JSON.stringify(rect))
            compare(square.width, Math.ceil(768 * rect.width))
            compare(square.height, Math.ceil(432 * rect.height))
            compare(square.x, Math.min(Math.ceil(768 * rect.x), 768 - square.width))
            compare(square.y, Math.min(Math.ceil(432 * rect.y), 432 - square.height))
            const x = square.x, y = square.y
            clickItem(find("customLayoutApply"))
            tryCompare(dialog, "opened", false)
            compare(UndoManager.index, ++steps)
            compare(meta.cameraPosType, 9)
            fuzzyCompare(meta.cameraPos.x, x / 768, 1e-6)
            fuzzyCompare(meta.cameraPos.y, y / 432, 1e-6)
            verify(!find("positionCell0").current)
            verify(UndoManager.undo())
            compare(meta.cameraPosType, 0)
            verify(UndoManager.redo())

            // A drag past the area's edge stops at the edge; closing changes nothing.
            clickItem(find("customLayoutButton"))
            tryCompare(dialog, "opened", true)
            mouseDrag(square, square.width / 2, square.height / 2, 2000, 2000)
            compare(square.x, dialog.layoutWidth - square.width)
            compare(square.y, dialog.layoutHeight - square.height)
            mouseDrag(square, square.width / 2, square.height / 2, -3000, -3000)
            compare(square.x, 0)
            compare(square.y, 0)
            clickItem(find("customLayoutClose"))
            tryCompare(dialog, "opened", false)
            compare(UndoManager.index, steps)
            showPage(0)
        }

        // The camera clip page writes the bound clip.
        function test_h_cameraClipEditor() {
            const clip = openElement("camera", 0)
            let steps = UndoManager.index
            clickItem(inEditor("cameraEditerLoader", "positionCell2"))
            compare(clip.posType, 2)
            compare(UndoManager.index, ++steps)
            clickItem(inEditor("cameraEditerLoader", "customLayoutButton"))
            const dialog = find("customCameraDialog")
            tryCompare(dialog, "opened", true)
            clickItem(find("customLayoutApply"))
            tryCompare(dialog, "opened", false)
            compare(clip.posType, 9)
            compare(UndoManager.index, ++steps)
            verify(UndoManager.undo())
            compare(clip.posType, 2)
            clickItem(inShownEditor("backLink"))
        }

        // The speed reaches the clip at the release only, through the timeline, as one step;
        // the reset at 1.0 is none.
        function test_i_clipSpeed() {
            const clip = openElement("video", 0)
            compare(clip.speed, 1)
            harness.timeline.calls = []
            const steps = UndoManager.index
            const slider = inShownEditor("speedSlider")
            let during = -1
            dragSlider(slider, slider.width / 8, function() { during = clip.speed })
            compare(during, 1)
            verify(clip.speed > 1)
            fuzzyCompare(clip.speed, slider.value, 1e-9)
            compare(UndoManager.index, steps + 1)
            compare(harness.timeline.calls.length, 1)
            verify(UndoManager.undo())
            compare(clip.speed, 1)

            clickItem(inShownEditor("speedResetButton"))
            compare(UndoManager.index, steps)
            clickItem(inShownEditor("applyAllButton"))
            compare(harness.timeline.calls[harness.timeline.calls.length - 1], "setTrackAllItemProperty video speed 1")
            clickItem(inShownEditor("backLink"))
        }

        // Zoom reset is one step (none at 2.0); apply to all is two, the active flags first.
        function test_j_zoomEditor() {
            const zoom = openElement("zoom", 0)
            compare(zoom.zooms, 3.5)
            let steps = UndoManager.index
            clickItem(inShownEditor("zoomResetButton"))
            compare(zoom.zooms, 2)
            compare(UndoManager.index, ++steps)
            clickItem(inShownEditor("zoomResetButton"))
            compare(UndoManager.index, steps)
            verify(UndoManager.undo())
            compare(zoom.zooms, 3.5)
            steps = UndoManager.index

            clickItem(inShownEditor("zoomActiveSwitch").switchItem)
            compare(zoom.isActive, false)
            compare(inShownEditor("zoomLevelControls").visible, false)
            compare(UndoManager.index, ++steps)
            clickItem(inShownEditor("applyAllButton"))
            compare(UndoManager.index, steps + 2)
            const other = harness.timeline.element("zoom", 1)
            compare(other.isActive, false)
            compare(other.zooms, 3.5)
            verify(UndoManager.undo())
            compare(other.isActive, false)
            verify(other.zooms !== 3.5)
            verify(UndoManager.undo())
            compare(other.isActive, true)
            clickItem(inShownEditor("backLink"))
        }

        // One row per kind of recorded audio, the gap only between two rows.
        function test_k_audioRows() {
            showPage(4)
            const micro = find("muteMicroSwitch")
            const system = find("muteSystemSwitch")
            compare(micro.visible, meta.microAudioValid)
            compare(system.visible, meta.systemAudioValid)
            if (meta.microAudioValid && meta.systemAudioValid)
                compare(system.y - micro.y - micro.height, 32)
            const steps = UndoManager.index
            const mute = meta.muteSystem
            clickItem(system.switchItem)
            compare(meta.muteSystem, !mute)
            compare(UndoManager.index, steps + 1)
            showPage(0)
        }

        // The first composed frame after a change shows it: the padding in the background
        // colour around the recording, and its corners cut round.
        function test_l_previewShowsPaddingAndCorners() {
            showPage(0)
            selectSubTab(1)
            clickGridCell("gridViewColor", 6)
            tryVerify(function() { return probe.backgroundRecord().backgroundColor === "#FF6B52" })
            // Nothing drawn over the recording's edges but the corners.
            meta.layerShadow = 0
            meta.showCursor = false
            meta.padding = 20
            meta.roundCorner = 0
            tryVerify(function() { return frames.count > 0 }, 10000)
            // Until the redraws asked so far have all arrived (no frame for longer than the
            // preview's redraw pacing): each step below then gets exactly the frame composed
            // after its change.
            for (let quiet = false; !quiet;) {
                frames.clear()
                wait(300)
                quiet = frames.count === 0
            }

            const near = function(pixel, colour) {
                return Math.abs(pixel.r - colour.r) < 0.06 && Math.abs(pixel.g - colour.g) < 0.06
                        && Math.abs(pixel.b - colour.b) < 0.06
            }
            const background = Qt.color("#FF6B52")
            const preview = harness.preview
            // The picture as shown after exactly the next composed frame.
            const shown = function(change) {
                frames.clear()
                change()
                frames.wait(10000)
                return grabImage(preview)
            }
            // Where the recording starts along the middle row and column.
            const edges = function(image) {
                const cx = Math.round(preview.width / 2), cy = Math.round(preview.height / 2)
                let left = -1, top = -1, frameLeft = -1, frameTop = -1
                for (let x = 0; x < cx; ++x) {
                    const hit = near(image.pixel(x, cy), background)
                    if (frameLeft < 0 && hit) frameLeft = x
                    if (frameLeft >= 0 && !hit) { left = x; break }
                }
                for (let y = 0; y < cy; ++y) {
                    const hit = near(image.pixel(cx, y), background)
                    if (frameTop < 0 && hit) frameTop = y
                    if (frameTop >= 0 && !hit) { top = y; break }
                }
                return { left: left, top: top, frameLeft: frameLeft, frameTop: frameTop }
            }

            const square = shown(function() { meta.padding = 30 })
            const e = edges(square)
            verify(e.frameLeft >= 0 && e.left > e.frameLeft + 10, JSON.stringify(e))
            verify(e.frameTop >= 0 && e.top > e.frameTop + 5, JSON.stringify(e))
            verify(!near(square.pixel(e.left + 2, e.top + 2), background), "square corner shows the recording")

            const round = shown(function() { meta.roundCorner = 50 })
            verify(near(round.pixel(e.left + 2, e.top + 2), background), "round corner shows the background")
            const inside = edges(round)
            compare(inside.left, e.left)
            compare(inside.top, e.top)
        }

        function shoot(name) {
            if (name !== "animations")
                mouseMove(harness, harness.width / 3, 20)
            waitForRendering(harness)
            const theme = NaroTheme.currentTheme === 1 ? "light" : "dark"
            grabImage(harness).save(probe.screenshotFolder() + "/panel_" + name + "_" + theme + ".png")
        }

        // Every page in both palettes.
        function test_m_screenshots() {
            // No tab left looking hovered by the earlier clicks.
            for (let tab = 0; tab < 6; ++tab)
                mouseMove(find("settingTab" + tab), 20, 20)
            mouseMove(harness, harness.width / 3, 20)
            for (const theme of [1, 0]) {
                NaroTheme.currentTheme = theme
                showPage(0)
                const area = find("backgroundContentArea")
                for (const tab of [0, 1, 2]) {
                    selectSubTab(tab)
                    tryVerify(function() { return area.height === area.wantedHeight })
                    shoot("background_" + ["wallpaper", "color", "image"][tab])
                }
                showPage(1); shoot("cursor")
                showPage(2); shoot("camera")
                showPage(4); shoot("audio")
                showPage(5)
                mouseMove(find("screenAnimationRow_Focused"), 10, 10)
                tryCompare(find("screenAnimationPreview"), "height", 60)
                shoot("animations")
                mouseMove(root, 5, 5)
                openElement("video", 0); shoot("clip_editor")
                openElement("zoom", 0); shoot("zoom_editor")
                openElement("camera", 0); shoot("camera_editor")
                clickItem(inEditor("cameraEditerLoader", "customLayoutButton"))
                const dialog = find("customCameraDialog")
                tryCompare(dialog, "opened", true)
                shoot("custom_layout")
                dialog.close()
                tryCompare(dialog, "opened", false)
                clickItem(inShownEditor("backLink"))
            }
            NaroTheme.currentTheme = 1
        }

        // Deleting from an editor removes the element through the timeline and closes it.
        function test_n_deleteElement() {
            showPage(1)
            const count = meta.zoomEventListModel.count
            openElement("zoom", 1)
            // The delete button stands at the foot of the visible column once the page is laid
            // out. Positioners lay out at the next polish: until then the filler above the
            // button is sized from an unpositioned column and the button lies below the window.
            const button = inShownEditor("deleteElementButton")
            const view = find("settingContentView")
            tryVerify(function() {
                const bottom = button.mapToItem(view, 0, button.height).y
                return bottom <= view.height && bottom > view.height - 60
            }, 5000, "the delete button at the foot of the visible column")
            verify(button.enabled)
            harness.timeline.calls = []
            clickItem(button)
            compare(harness.timeline.calls, ["removeTrackItem zoom"])
            compare(meta.zoomEventListModel.count, count - 1)
            compare(panel.typeTabSelIndex, 1)
            compare(panel.trackModelItem, null)
        }
    }
}
