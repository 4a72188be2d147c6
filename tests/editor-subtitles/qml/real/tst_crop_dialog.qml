import QtQuick
import QtTest
import OrvaneEditor 1.0
import velrecorder_core 1.0
import VelRecorderUtilsUI 1.0
import "qrc:/qml/Crop/CropGeometry.js" as Geometry

// The crop dialog on the real editor facade and a generated 640 x 360 project: the geometry of
// the picture, the grips, the typed sizes and the presets; Apply as one undo step, refused
// crops, closing without a change, and the still shown upright.
Item {
    id: root
    width: 400
    height: 300

    EditMetadata { id: globalEditMetadata }

    Item {
        id: mainWindow
        x: 0
        y: 0
        width: 1160
        height: 720
    }
    Item {
        id: timelinePanel
        property real currentPosition: 0
    }

    TestCase {
        id: test
        name: "CropDialog"
        when: windowShown

        property var dialog: null
        readonly property var fullCrop: Qt.rect(0, 0, 640, 360)

        function initTestCase() {
            compare(fixture.error, "")
            globalEditMetadata.init(OrvaneEditor)
            compare([globalEditMetadata.cropOriginSize.width, globalEditMetadata.cropOriginSize.height], [640, 360])
            const component = Qt.createComponent("qrc:/qml/Crop/CropVideoDialog.qml")
            compare(component.status, Component.Ready, component.errorString())
            dialog = component.createObject(root)
            verify(dialog)
        }

        function cleanup() {
            if (dialog.visible)
                dialog.closeDialog()
            tryVerify(() => !dialog.visible)
            if (!sameRect(globalEditMetadata.cropRect, fullCrop))
                globalEditMetadata.cropRect = fullCrop
        }

        function sameRect(a, b) {
            return a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height
        }

        function compareCrop(expected) {
            const c = globalEditMetadata.cropRect
            compare([c.x, c.y, c.width, c.height], expected)
        }

        function frameOf() {
            const f = dialog.cropFrame
            return [f.x, f.y, f.width, f.height]
        }

        function find(name) {
            const item = findIn(dialog.contentItem, name)
            verify(item, name)
            return item
        }

        function findIn(item, name) {
            if (item.objectName === name)
                return item
            const kids = item.children || []
            for (let i = 0; i < kids.length; ++i) {
                const found = findIn(kids[i], name)
                if (found)
                    return found
            }
            return null
        }

        function open() {
            dialog.openDialog()
            tryVerify(() => dialog.visible && dialog.active)
            tryVerify(() => find("cropApplyButton").width > 0)
            waitForRendering(dialog.contentItem)
        }

        // ---- arithmetic ----

        function test_area_data() {
            return [
                { tag: "16:9", res: [1920, 1080], area: [768, 432] },
                { tag: "4:3", res: [1440, 1080], area: [576, 432] },
                { tag: "wide", res: [3840, 1080], area: [768, 216] },
                { tag: "odd", res: [1366, 768], area: [768, 432] },
                { tag: "tall", res: [1080, 1920], area: [243, 432] },
                { tag: "no size", res: [0, 0], area: [0, 0] },
            ]
        }

        function test_area(data) {
            const area = Geometry.areaSize(data.res[0], data.res[1])
            compare([area.width, area.height], data.area)
        }

        function test_storedCropPlaced_data() {
            return [
                { tag: "whole", crop: [0, 0, 1920, 1080], frame: [0, 0, 768, 432] },
                { tag: "inside", crop: [480, 270, 960, 540], frame: [192, 108, 384, 216] },
                { tag: "beyond the picture", crop: [1600, 900, 1000, 1000], frame: [640, 360, 128, 72] },
                { tag: "negative origin", crop: [-100, -50, 800, 600], frame: [0, 0, 320, 240] },
            ]
        }

        function test_storedCropPlaced(data) {
            const c = data.crop
            const f = Geometry.frameFromCrop(Geometry.rect(c[0], c[1], c[2], c[3]), 768, 432, 1920, 1080)
            compare([f.x, f.y, f.width, f.height], data.frame)
        }

        function test_grips_data() {
            const start = [200, 100, 300, 200]
            return [
                { tag: "left past the border", grip: 7, d: [-500, 0], frame: [0, 100, 500, 200] },
                { tag: "left towards the right", grip: 7, d: [400, 0], frame: [400, 100, 100, 200] },
                { tag: "right towards the left", grip: 3, d: [-400, 0], frame: [200, 100, 100, 200] },
                { tag: "right past the border", grip: 3, d: [900, 0], frame: [200, 100, 568, 200] },
                { tag: "top past the border", grip: 1, d: [0, -300], frame: [200, 0, 300, 300] },
                { tag: "bottom past the border", grip: 5, d: [0, 900], frame: [200, 100, 300, 332] },
                { tag: "top-left", grip: 0, d: [-50, -40], frame: [150, 60, 350, 240] },
                { tag: "top-right", grip: 2, d: [50, 40], frame: [200, 140, 350, 160] },
                { tag: "bottom-right", grip: 4, d: [-250, -150], frame: [200, 100, 100, 100] },
                { tag: "bottom-left", grip: 6, d: [-20, 20], frame: [180, 100, 320, 220] },
            ].map(row => Object.assign(row, { start: start }))
        }

        function test_grips(data) {
            const s = data.start
            const f = Geometry.resized(Geometry.rect(s[0], s[1], s[2], s[3]), data.grip, data.d[0], data.d[1], 768, 432)
            compare([f.x, f.y, f.width, f.height], data.frame)
        }

        function test_presets_data() {
            return [
                { tag: "16:9 on 16:9", ratio: 16 / 9, area: [768, 432], frame: [0, 0, 768, 432] },
                { tag: "1:1 on 16:9", ratio: 1, area: [768, 432], frame: [168, 0, 432, 432] },
                { tag: "9:16 on 16:9", ratio: 9 / 16, area: [768, 432], frame: [262, 0, 243, 432] },
                { tag: "4:3 on 16:9", ratio: 4 / 3, area: [768, 432], frame: [96, 0, 576, 432] },
                { tag: "16:9 on 4:3", ratio: 16 / 9, area: [576, 432], frame: [0, 54, 576, 324] },
            ]
        }

        function test_presets(data) {
            const f = Geometry.preset(data.ratio, data.area[0], data.area[1])
            compare([Math.floor(f.x), Math.floor(f.y), f.width, f.height], data.frame)
        }

        function test_typedSizes_data() {
            return [
                { tag: "below the minimum", axis: "width", text: "150", final: true, frame: [0, 0, 240, 432] },
                { tag: "above the source", axis: "width", text: "99999", final: true, frame: [0, 0, 768, 432] },
                { tag: "in range while typing", axis: "height", text: "270", final: false, frame: [0, 0, 768, 324] },
                { tag: "below 200 while typing", axis: "height", text: "180", final: false, frame: [0, 0, 768, 432] },
                { tag: "too small while typing", axis: "width", text: "20", final: false, frame: [0, 0, 768, 432] },
            ]
        }

        function test_typedSizes(data) {
            open()
            dialog.applyTypedSize(data.axis, data.text, data.final)
            compare(frameOf(), data.frame)
        }

        function test_typedWidthAtTheBorderMovesLeft() {
            open()
            dialog.setFrame(Geometry.rect(468, 0, 300, 432))
            const field = find("cropWidthField")
            compare(field.text, "250")
            mouseClick(field)
            tryVerify(() => field.activeFocus)
            field.selectAll()
            keyClick(Qt.Key_4)
            keyClick(Qt.Key_0)
            keyClick(Qt.Key_0)
            // 400 source pixels are 480 display pixels: the frame moves left to keep within.
            compare(frameOf(), [288, 0, 480, 432])
            // Typing a letter is refused by the field.
            keyClick(Qt.Key_A)
            compare(field.text, "400")
            // Leaving with a value below the minimum keeps it at 200.
            field.selectAll()
            keyClick(Qt.Key_9)
            keyClick(Qt.Key_9)
            mouseClick(find("cropPictureBox").parent, 5, 5)
            tryVerify(() => !field.activeFocus)
            compare(frameOf(), [288, 0, 240, 432])
            compare(field.text, "200")
        }

        // ---- the dialog ----

        function test_dragGripAndMove() {
            open()
            dialog.setFrame(Geometry.rect(200, 100, 300, 200))
            waitForRendering(dialog.contentItem)
            const grip = find("cropGrip7")
            mousePress(grip, 2, 50)
            mouseMove(grip, -100, 50)
            mouseMove(grip, -400, 50)
            mouseRelease(grip, -400, 50)
            compare(frameOf(), [0, 100, 500, 200])
            const mover = find("cropMoveArea")
            mousePress(mover, 250, 100)
            mouseMove(mover, 900, 700)
            mouseRelease(mover, 900, 700)
            compare(frameOf(), [268, 232, 500, 200])
        }

        function test_applyIsOneUndoStep() {
            open()
            const before = UndoManager.count
            mouseClick(find("cropPreset1:1"))
            compare(frameOf(), [168, 0, 432, 432])
            mouseClick(find("cropApplyButton"))
            tryVerify(() => !dialog.visible)
            compareCrop([140, 0, 360, 360])
            compare(UndoManager.count, before + 1)
            UndoManager.undo()
            compareCrop([0, 0, 640, 360])
            UndoManager.redo()
            compareCrop([140, 0, 360, 360])

            // Reopening starts from the stored crop; Apply without a change stores nothing.
            open()
            compare(frameOf(), [168, 0, 432, 432])
            mouseClick(find("cropApplyButton"))
            tryVerify(() => !dialog.visible)
            compare(UndoManager.count, before + 1)
        }

        function test_closeWritesNothing() {
            open()
            const before = UndoManager.count
            mouseClick(find("cropPreset9:16"))
            mouseClick(find("cropCloseButton"))
            tryVerify(() => !dialog.visible)
            compareCrop([0, 0, 640, 360])
            compare(UndoManager.count, before)
            open()
            compare(frameOf(), [0, 0, 768, 432])
        }

        function test_refusesCropsOutsideOrEmpty_data() {
            return [
                { tag: "empty", frame: [100, 100, 0, 200] },
                { tag: "past the right edge", frame: [700, 0, 200, 432] },
                { tag: "above the top", frame: [0, -20, 300, 200] },
            ]
        }

        function test_refusesCropsOutsideOrEmpty(data) {
            open()
            const before = UndoManager.count
            const f = data.frame
            dialog.setFrame(Geometry.rect(f[0], f[1], f[2], f[3]))
            compare(dialog.doCrop(), false)
            verify(dialog.visible, "the dialog stays open")
            compareCrop([0, 0, 640, 360])
            compare(UndoManager.count, before)
        }

        function test_stillUpright() {
            timelinePanel.currentPosition = 0
            const stills = signalSpy.createObject(test, { target: dialog, signalName: "stillUpdated" })
            open()
            stills.wait(20000)
            verify(String(dialog.screenshotImage) !== "")
            // The live preview underneath is hidden, so only the still is looked at. The
            // fixture's first frame has a black band over its top eighth.
            const preview = find("cropPreview")
            preview.visible = false
            waitForRendering(dialog.contentItem)
            const path = fixture.folder + "/still.png"
            verify(fixture.saveItem(find("originBg"), path))
            const top = fixture.bandLevel(path, 0.02, 0.1)
            const bottom = fixture.bandLevel(path, 0.9, 0.98)
            verify(top < 30, "top band " + top)
            verify(bottom > 60, "bottom band " + bottom)
            preview.visible = true
        }

        function test_zz_screenshots() {
            for (const theme of [1, 0]) {
                NaroTheme.currentTheme = theme
                open()
                dialog.setFrame(Geometry.rect(120, 60, 420, 300))
                tryCompare(dialog.popup, "opacity", 1)
                waitForRendering(dialog.contentItem)
                verify(fixture.saveShot(dialog, "crop_dialog" + (theme === 1 ? "_light" : "_dark") + ".png"))
                dialog.closeDialog()
                tryVerify(() => !dialog.visible)
            }
            NaroTheme.currentTheme = 1
        }

        property Component signalSpy: Component { SignalSpy {} }
    }
}
